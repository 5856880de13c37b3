// In the page a written file's close waits for the browser's storage to
// take it (the page's turn, as every wait in the page), so that a full or
// refused storage is a failed close the program reports, not a file that
// silently lasts only this visit. An erase or a rename waits the same way.
// The page's script also asks here for the DOS name of a file put on the
// drive, so that it follows the one rule a typed name follows.
#include <emscripten.h>

#include <string>

#include "platform/dos/inner/dos_names.h"
#include "platform/dos/inner/file_keeping.h"

namespace {

EM_ASYNC_JS(int, KeepInStorage, (const char* hostPath), {
    if (!Module.vpcKeepFile) return 1;
    return (await Module.vpcKeepFile(UTF8ToString(hostPath))) ? 1 : 0;
});

EM_ASYNC_JS(int, ForgetInStorage, (const char* hostPath), {
    if (!Module.vpcForgetFile) return 1;
    return (await Module.vpcForgetFile(UTF8ToString(hostPath))) ? 1 : 0;
});

EM_ASYNC_JS(int, RenameInStorage, (const char* fromHostPath, const char* toHostPath), {
    if (!Module.vpcRenameFile) return 1;
    return (await Module.vpcRenameFile(UTF8ToString(fromHostPath), UTF8ToString(toHostPath))) ? 1
                                                                                              : 0;
});

} // namespace

bool KeepClosedFile(const std::string& hostPath) {
    return KeepInStorage(hostPath.c_str()) != 0;
}

bool KeepErasedFile(const std::string& hostPath) {
    return ForgetInStorage(hostPath.c_str()) != 0;
}

bool KeepRenamedFile(const std::string& fromHostPath, const std::string& toHostPath) {
    return RenameInStorage(fromHostPath.c_str(), toHostPath.c_str()) != 0;
}

// The host name (UTF-8) of the DOS name DOS makes of hostName, as a name
// typed at a program's prompt is made; empty when DOS could make none. The
// text lasts until the next call.
extern "C" EMSCRIPTEN_KEEPALIVE const char* vpc_dos_made_name(const char* hostName) {
    static std::string made;
    made.clear();
    std::string dosName;
    if (DosNameOfHostName(hostName, dosName)) {
        const std::string dos = DosMadeName(dosName);
        if (!dos.empty()) made = HostNameOfDosName(dos);
    }
    return made.c_str();
}
