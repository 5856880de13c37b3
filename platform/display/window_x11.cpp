/*
 * Tells whether a window manager serves the X display behind an SDL window, by reading one
 * property of the root window. Where the question can't be put, as under another subsystem or with
 * a function missing, the answer is true; false needs an X11 window whose check property is absent
 * or unreadable.
 */
#include "platform/display/window_x11.h"

#include "platform/display/window_sdl.h"

// Xlib's header last: its None and Status are macros.
#include <SDL2/SDL_syswm.h>
#include <X11/Xatom.h>
#include <dlfcn.h>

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
    // Filled once, at the first call, so the libraries must be loaded by then: a null found now
    // stays null. The handles are never closed, which keeps the pointers valid.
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
    // A property of another type still returns Success, but with no items, hence the test of
    // count.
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
    // SDL reads the version before it fills in the rest.
    SDL_VERSION(&info.version);
    if (!x.GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return true;
    if (!x.InternAtom || !x.GetWindowProperty || !x.RootWindowOf || !x.Free) return true;
    return HasCheckWindow(x, info.info.x11.display);
}
