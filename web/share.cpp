// Vortle's setup for the page's Share control and the links it makes: the
// record as a save writes it, and whether a link's bytes are one Vortle
// loads. Only the page calls these, between the program's turns.
#include <emscripten.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/dos/dos.h"
#include "vortle/setups.h"

extern "C" {

// Whether Vortle is the program running now, on its own or started by
// Tessarin: only then is there a setup in memory to share.
EMSCRIPTEN_KEEPALIVE int vpc_vortle_running() {
    const String255 own = OwnProgramPath();
    const std::string_view path = own.View();
    const std::size_t slash = path.find_last_of("\\:");
    return path.substr(slash == std::string_view::npos ? 0 : slash + 1) == "VORTLE.EXE";
}

// The current setup's record, vpc_vortle_setup_size() bytes, as Save Set
// Up would write it; null when Vortle is not running.
EMSCRIPTEN_KEEPALIVE const uint8_t* vpc_vortle_setup() {
    static SetupBytes bytes;
    if (!vpc_vortle_running()) return nullptr;
    bytes = CurrentSetupBytes();
    return bytes.data();
}

EMSCRIPTEN_KEEPALIVE int vpc_vortle_setup_size() {
    return SetupRecordBytes;
}

// Whether a link's size bytes at bytes are a setup Vortle loads.
EMSCRIPTEN_KEEPALIVE int vpc_vortle_setup_usable(const uint8_t* bytes, int size) {
    return size >= 0 && IsWholeSetup(bytes, static_cast<std::size_t>(size));
}

} // extern "C"
