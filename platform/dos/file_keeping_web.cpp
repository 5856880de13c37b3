// In the page a written file's close waits for the browser's storage to
// take it (the page's turn, as every wait in the page), so that a full or
// refused storage is a failed close the program reports, not a file that
// silently lasts only this visit.
#include <emscripten.h>

#include "platform/dos/inner/file_keeping.h"

namespace {

EM_ASYNC_JS(int, KeepInStorage, (const char* hostPath), {
    if (!Module.vpcKeepFile) return 1;
    return (await Module.vpcKeepFile(UTF8ToString(hostPath))) ? 1 : 0;
});

} // namespace

bool KeepClosedFile(const std::string& hostPath) {
    return KeepInStorage(hostPath.c_str()) != 0;
}
