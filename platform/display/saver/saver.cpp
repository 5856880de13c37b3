// The screen saver's front end: the machine's screen drawn with Xlib in a
// window another program made (xscreensaver's, a preview's) or on the root
// window, scaled to fit at 4:3 and following the window's size. It reads no
// input and asks for none: the window's keys and pointer are its owner's.
// Xlib is loaded when it opens, so no program file links it.
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/display/frontend.h"
#include "platform/display/inner/window_compose.h"
#include "platform/machine/machine.h"

// Xlib's headers last: their None and Status are macros.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

// A saver is looked at, not worked with: half the adapter's frame rate
// shows every picture step and costs half the drawing of a big root window.
constexpr int FramesPerSecond = AdapterFramesPerSecond / 2;
constexpr int FrameMilliseconds = 1000 / FramesPerSecond;

struct Xlib {
    decltype(&XOpenDisplay) OpenDisplay = nullptr;
    decltype(&XCloseDisplay) CloseDisplay = nullptr;
    decltype(&XDefaultRootWindow) RootWindowOf = nullptr;
    decltype(&XGetWindowAttributes) GetWindowAttributes = nullptr;
    decltype(&XCreateGC) CreateGC = nullptr;
    decltype(&XFreeGC) FreeGC = nullptr;
    decltype(&XCreateImage) CreateImage = nullptr;
    decltype(&XPutImage) PutImage = nullptr;
    decltype(&XFlush) Flush = nullptr;
    decltype(&XSync) Sync = nullptr;
    decltype(&XSetErrorHandler) SetErrorHandler = nullptr;
    decltype(&XSetIOErrorHandler) SetIOErrorHandler = nullptr;
};

template <class F> bool LookUp(void* library, const char* name, F& f) {
    f = reinterpret_cast<F>(dlsym(library, name));
    return f != nullptr;
}

// Loaded once and never closed: its handlers stay installed to the end.
bool LoadXlib(Xlib& x, std::string& error) {
    void* library = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        error = std::string("vpc: cannot draw a screen saver without Xlib: ") + dlerror() +
                "; install it (libx11-6)";
        return false;
    }
    const bool all = LookUp(library, "XOpenDisplay", x.OpenDisplay) &&
                     LookUp(library, "XCloseDisplay", x.CloseDisplay) &&
                     LookUp(library, "XDefaultRootWindow", x.RootWindowOf) &&
                     LookUp(library, "XGetWindowAttributes", x.GetWindowAttributes) &&
                     LookUp(library, "XCreateGC", x.CreateGC) &&
                     LookUp(library, "XFreeGC", x.FreeGC) &&
                     LookUp(library, "XCreateImage", x.CreateImage) &&
                     LookUp(library, "XPutImage", x.PutImage) &&
                     LookUp(library, "XFlush", x.Flush) && LookUp(library, "XSync", x.Sync) &&
                     LookUp(library, "XSetErrorHandler", x.SetErrorHandler) &&
                     LookUp(library, "XSetIOErrorHandler", x.SetIOErrorHandler);
    if (!all) error = "vpc: cannot draw a screen saver: the Xlib installed lacks a function";
    return all;
}

struct Saver {
    Xlib x;
    Display* display = nullptr;
    Window window = 0;
    GC gc = nullptr;
    int wakePipe[2] = {-1, -1};

    WindowScreen shown;
    bool shownValid = false;
    AdapterPhase phase;
    std::vector<uint32_t> pixels = std::vector<uint32_t>(GraphicsWidth * GraphicsHeight);

    // The image of the whole window, in the window's own pixel format.
    XImage* image = nullptr;
    std::vector<char> imageBytes;
    int width = 0, height = 0;
    int redShift = 0, greenShift = 0, blueShift = 0;
    unsigned long redMask = 0, greenMask = 0, blueMask = 0;
};

Saver saver;

// Errors come in for this connection alone; the one that matters is the
// window gone (BadWindow, BadDrawable), which ends the saver.
std::atomic<bool> windowGone{false};

int NoteError(Display*, XErrorEvent* e) {
    if (e->error_code == BadWindow || e->error_code == BadDrawable) windowGone.store(true);
    return 0;
}

// Xlib ends the process itself when this returns: it must not.
int EndOnLostConnection(Display*) {
    LoseFrontEnd();
    for (;;)
        pause();
}

int LowestBit(unsigned long mask) {
    int shift = 0;
    while (mask != 0 && (mask & 1) == 0) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

// A channel of 8 bits brought to a mask's width and place.
unsigned long Channel(uint32_t value, unsigned long mask, int shift) {
    int bits = 0;
    for (unsigned long m = mask >> shift; m & 1; m >>= 1)
        ++bits;
    const unsigned long v = bits >= 8 ? value << (bits - 8) : value >> (8 - bits);
    return (v << shift) & mask;
}

unsigned long WindowPixel(const Saver& s, uint32_t rgb) {
    return Channel((rgb >> 16) & 0xff, s.redMask, s.redShift) |
           Channel((rgb >> 8) & 0xff, s.greenMask, s.greenShift) |
           Channel(rgb & 0xff, s.blueMask, s.blueShift);
}

void DropImage(Saver& s) {
    if (s.image != nullptr) {
        s.image->data = nullptr; // the bytes are the vector's
        XDestroyImage(s.image);
        s.image = nullptr;
    }
    s.imageBytes.clear();
}

// The window as it is now; false once it is gone or is of a kind that
// cannot be drawn in (not true colour).
bool LookAtWindow(Saver& s, bool& resized) {
    XWindowAttributes a{};
    if (!s.x.GetWindowAttributes(s.display, s.window, &a) || windowGone.load()) return false;
    if (a.visual == nullptr || a.c_class == InputOnly) return false;
    if (a.visual->c_class != TrueColor && a.visual->c_class != DirectColor) return false;
    resized = s.image == nullptr || a.width != s.width || a.height != s.height;
    if (!resized) return true;
    DropImage(s);
    s.width = std::max(a.width, 1);
    s.height = std::max(a.height, 1);
    s.redMask = a.visual->red_mask;
    s.greenMask = a.visual->green_mask;
    s.blueMask = a.visual->blue_mask;
    s.redShift = LowestBit(s.redMask);
    s.greenShift = LowestBit(s.greenMask);
    s.blueShift = LowestBit(s.blueMask);
    s.image =
        s.x.CreateImage(s.display, a.visual, static_cast<unsigned>(a.depth), ZPixmap, 0, nullptr,
                        static_cast<unsigned>(s.width), static_cast<unsigned>(s.height), 32, 0);
    if (s.image == nullptr) return false;
    s.imageBytes.assign(static_cast<std::size_t>(s.image->bytes_per_line) * s.height, 0);
    s.image->data = s.imageBytes.data();
    return true;
}

// The picture scaled by whole source pixels into the middle of the window
// at 4:3, the rest black.
void DrawImage(Saver& s) {
    const WindowViewport v = ViewportFor(s.width, s.height, WindowScale::Fit);
    std::vector<int> columnOf(static_cast<std::size_t>(v.width));
    for (int x = 0; x < v.width; ++x)
        columnOf[static_cast<std::size_t>(x)] = x * GraphicsWidth / v.width;
    const bool fast = s.image->bits_per_pixel == 32 && s.image->byte_order == LSBFirst;
    const unsigned long black = WindowPixel(s, 0);
    std::vector<unsigned long> row(static_cast<std::size_t>(s.width), black);
    for (int y = 0; y < s.height; ++y) {
        std::fill(row.begin(), row.end(), black);
        if (y >= v.y && y < v.y + v.height) {
            const uint32_t* source =
                &s.pixels[static_cast<std::size_t>((y - v.y) * GraphicsHeight / v.height) *
                          GraphicsWidth];
            uint32_t lastRgb = 0;
            unsigned long lastPixel = black;
            for (int x = 0; x < v.width; ++x) {
                const uint32_t rgb = source[columnOf[static_cast<std::size_t>(x)]];
                if (rgb != lastRgb) {
                    lastRgb = rgb;
                    lastPixel = WindowPixel(s, rgb);
                }
                row[static_cast<std::size_t>(v.x + x)] = lastPixel;
            }
        }
        if (fast) {
            auto* out = reinterpret_cast<uint32_t*>(s.image->data + y * s.image->bytes_per_line);
            for (int x = 0; x < s.width; ++x)
                out[x] = static_cast<uint32_t>(row[static_cast<std::size_t>(x)]);
        } else {
            for (int x = 0; x < s.width; ++x)
                XPutPixel(s.image, x, y, row[static_cast<std::size_t>(x)]);
        }
    }
    s.x.PutImage(s.display, s.window, s.gc, s.image, 0, 0, 0, 0, static_cast<unsigned>(s.width),
                 static_cast<unsigned>(s.height));
    s.x.Flush(s.display);
}

bool OpenSaver(const FrontEndSettings& settings, std::string& error) {
    Saver& s = saver;
    if (!LoadXlib(s.x, error)) return false;
    s.x.SetErrorHandler(NoteError);
    s.x.SetIOErrorHandler(EndOnLostConnection);
    s.display = s.x.OpenDisplay(nullptr);
    if (s.display == nullptr) {
        const char* name = std::getenv("DISPLAY");
        error = std::string("vpc: cannot open the X display ") +
                (name != nullptr && *name ? name : "(DISPLAY is not set)");
        return false;
    }
    s.window = settings.saverWindow != 0 ? settings.saverWindow : s.x.RootWindowOf(s.display);
    windowGone.store(false);
    bool resized = false;
    if (!LookAtWindow(s, resized)) {
        error = "vpc: cannot draw in the X window " + std::to_string(s.window) +
                ": it is gone, or not a true-colour window";
        DropImage(s);
        s.x.CloseDisplay(s.display);
        s.display = nullptr;
        return false;
    }
    s.gc = s.x.CreateGC(s.display, s.window, 0, nullptr);
    if (pipe2(s.wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) s.wakePipe[0] = s.wakePipe[1] = -1;
    s.shownValid = false;
    return true;
}

void WaitFrame(const Saver& s) {
    if (s.wakePipe[0] < 0) {
        usleep(FrameMilliseconds * 1000);
        return;
    }
    pollfd p{s.wakePipe[0], POLLIN, 0};
    if (poll(&p, 1, FrameMilliseconds) > 0) {
        char drain[64];
        while (read(s.wakePipe[0], drain, sizeof drain) > 0) {
        }
    }
}

void RunSaver(const std::atomic<bool>& stop) {
    Saver& s = saver;
    const auto start = std::chrono::steady_clock::now();
    bool hungUp = false;
    while (!stop.load()) {
        WaitFrame(s);
        if (stop.load() || hungUp) continue;
        bool resized = false;
        if (!LookAtWindow(s, resized)) {
            // The saver's window went: nothing is left to show the program in.
            hungUp = true;
            HangUp();
            continue;
        }
        const auto frame =
            static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                      std::chrono::steady_clock::now() - start)
                                      .count() *
                                  AdapterFramesPerSecond / 1000);
        const AdapterPhase phase = AdapterPhaseAt(frame);
        bool changed = TakeWindowScreen(TheMachine(), s.shown) || !s.shownValid;
        if (ScreenBlinks(s.shown) && (phase.blinkingShown != s.phase.blinkingShown ||
                                      phase.cursorShown != s.phase.cursorShown))
            changed = true;
        if (!changed && !resized) continue;
        s.shownValid = true;
        s.phase = phase;
        ComposeWindowScreen(s.shown, s.phase, s.pixels.data());
        DrawImage(s);
    }
}

void WakeSaver() {
    if (saver.wakePipe[1] >= 0) {
        const char byte = 0;
        (void)!write(saver.wakePipe[1], &byte, 1);
    }
}

void CloseSaver() {
    Saver& s = saver;
    DropImage(s);
    if (s.display != nullptr) {
        if (s.gc != nullptr) s.x.FreeGC(s.display, s.gc);
        s.x.CloseDisplay(s.display);
    }
    s.display = nullptr;
    s.gc = nullptr;
    for (int& fd : s.wakePipe) {
        if (fd >= 0) close(fd);
        fd = -1;
    }
}

const FrontEnd saverFrontEnd{"saver", OpenSaver, RunSaver, WakeSaver, CloseSaver, nullptr, nullptr};

} // namespace

const FrontEnd* SaverFrontEnd() {
    return &saverFrontEnd;
}
