#include "platform/display/window/inner/x11.h"

#include "platform/display/window/inner/sdl.h"

// Xlib's header last: its None and Status are macros.
#include <SDL2/SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xproto.h>
#include <dlfcn.h>
#include <unistd.h>

namespace {

// Xlib as SDL has loaded it for the window: never loaded anew here.
struct Xlib {
    decltype(&XInternAtom) InternAtom = nullptr;
    decltype(&XGetWindowProperty) GetWindowProperty = nullptr;
    decltype(&XDefaultRootWindow) RootWindowOf = nullptr;
    decltype(&XFree) Free = nullptr;
    decltype(&SDL_GetWindowWMInfo) GetWindowWMInfo = nullptr;
};

template <class F> void LookUp(void* library, const char* name, F& f) {
    f = library ? reinterpret_cast<F>(dlsym(library, name)) : nullptr;
}

const Xlib& TheXlib() {
    static const Xlib x = [] {
        Xlib x;
        void* xlib = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
        void* sdl = dlopen(SdlLibraryName, RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
        LookUp(xlib, "XInternAtom", x.InternAtom);
        LookUp(xlib, "XGetWindowProperty", x.GetWindowProperty);
        LookUp(xlib, "XDefaultRootWindow", x.RootWindowOf);
        LookUp(xlib, "XFree", x.Free);
        LookUp(sdl, "SDL_GetWindowWMInfo", x.GetWindowWMInfo);
        return x;
    }();
    return x;
}

// The window a window manager names on the root window as its own.
bool HasCheckWindow(const Xlib& x, Display* d) {
    const Atom check = x.InternAtom(d, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == 0) return false;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const bool found = x.GetWindowProperty(d, x.RootWindowOf(d), check, 0, 1, False, XA_WINDOW,
                                           &type, &format, &count, &after, &data) == Success &&
                       data != nullptr && count == 1;
    if (data) x.Free(data);
    return found;
}

} // namespace

bool WindowManagerRuns(SDL_Window* window) {
    const Xlib& x = TheXlib();
    if (x.GetWindowWMInfo == nullptr) return true;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!x.GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return true;
    if (!x.InternAtom || !x.GetWindowProperty || !x.RootWindowOf || !x.Free) return true;
    return HasCheckWindow(x, info.info.x11.display);
}

namespace {

XErrorHandler handlerBefore = nullptr;
void (*connectionLost)() = nullptr;

int ForgiveEventToGoneWindow(Display* d, XErrorEvent* e) {
    if (e->error_code == BadWindow && e->request_code == X_SendEvent) return 0;
    return handlerBefore ? handlerBefore(d, e) : 0;
}

// Xlib ends the process itself when this returns, whatever its threads are
// doing: it must not.
int EndOnLostConnection(Display*) {
    if (connectionLost) connectionLost();
    for (;;)
        pause();
}

// Xlib, loaded for its handlers before SDL loads it: the same library, which
// stays.
void* XlibForHandlers() {
    static void* const xlib = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    return xlib;
}

} // namespace

// SDL wakes its waiting loop with an event it sends to the window over a
// second connection, also when an event (a key, a close) came in during the
// wait. Where that key ends the program, the window's end goes out on the
// first connection right after, and the X server may take the two in either
// order; Xlib's default handler would end the process there (seen on a busy
// machine: a program that ended by an abort instead of its exit code). SDL
// puts back at its end the handler it found at its start, and the error
// comes in then, so the handler must be there first.
void ForgiveEventsToGoneWindows() {
    static bool done = false;
    if (done) return;
    done = true;
    decltype(&XSetErrorHandler) setErrorHandler = nullptr;
    LookUp(XlibForHandlers(), "XSetErrorHandler", setErrorHandler);
    if (setErrorHandler) handlerBefore = setErrorHandler(ForgiveEventToGoneWindow);
}

void OnLostConnection(void (*lost)()) {
    connectionLost = lost;
    decltype(&XSetIOErrorHandler) setIOErrorHandler = nullptr;
    LookUp(XlibForHandlers(), "XSetIOErrorHandler", setIOErrorHandler);
    if (setIOErrorHandler) setIOErrorHandler(EndOnLostConnection);
}
