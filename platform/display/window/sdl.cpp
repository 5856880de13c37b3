#include "platform/display/window/inner/sdl.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>

#include "platform/display/frontend.h"
#include "platform/machine/machine.h"

namespace {

struct LoadedSdl {
    bool loaded = false;
    std::string error;
    SdlFunctions functions;
};

LoadedSdl Load() {
    LoadedSdl sdl;
    void* library = dlopen(SdlLibraryName, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        sdl.error = std::string("vpc: cannot open a window without SDL2: ") + dlerror() +
                    "; install it (libsdl2-2.0-0) or use VPC_DISPLAY=terminal";
        return sdl;
    }
    const char* missing = nullptr;
#define VPC_SDL_LOOK_UP(name)                                                                      \
    sdl.functions.name = reinterpret_cast<decltype(&SDL_##name)>(dlsym(library, "SDL_" #name));    \
    if (sdl.functions.name == nullptr && missing == nullptr) missing = "SDL_" #name;
    VPC_SDL_FUNCTIONS(VPC_SDL_LOOK_UP)
#undef VPC_SDL_LOOK_UP
    if (missing != nullptr) {
        sdl.error = std::string("vpc: cannot open a window: the SDL2 installed (") +
                    SdlLibraryName + ") has no " + missing + ", so it is older than this build's";
        sdl.functions = SdlFunctions{};
        dlclose(library);
        return sdl;
    }
    // Never closed: SDL's own threads and handlers may outlive the window.
    sdl.loaded = true;
    return sdl;
}

const LoadedSdl& Loaded() {
    static const LoadedSdl sdl = Load();
    return sdl;
}

} // namespace

bool LoadSdl(std::string& error) {
    const LoadedSdl& sdl = Loaded();
    if (!sdl.loaded) error = sdl.error;
    return sdl.loaded;
}

const SdlFunctions& Sdl() {
    return Loaded().functions;
}

// Its own look-up, not the table's: an SDL too old for the window may still
// show a box saying so. Without SDL there is nothing to show it with; the
// package's relation to SDL is what keeps a desktop's entries working.
void TellWindowFailure(const std::string& line) {
    if (isatty(STDERR_FILENO)) return;
    void* library = dlopen(SdlLibraryName, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return;
    const auto show = reinterpret_cast<decltype(&SDL_ShowSimpleMessageBox)>(
        dlsym(library, "SDL_ShowSimpleMessageBox"));
    std::string title = HaveMachine() ? RunningProgramName(TheMachine()) : std::string();
    if (title.empty()) title = program_invocation_short_name;
    if (show != nullptr) show(SDL_MESSAGEBOX_ERROR, title.c_str(), line.c_str(), nullptr);
}
