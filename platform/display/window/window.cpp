// The window front end: one thread that owns SDL, shows the machine's screen
// in a window at 4:3 and turns key events into key words.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>

#include "platform/display/frontend.h"
#include "platform/display/recorder.h"
#include "platform/display/window/inner/presenter.h"
#include "platform/display/window/inner/x11.h"
#include "platform/machine/machine.h"

namespace {

using namespace window_inner;

constexpr uint64_t QuietFrames = AdapterFramesPerSecond;
constexpr uint64_t QuietLookFrames = 3;
// A key announced by its key event waits this long for its character from
// text input before it goes in as the PC would have given it.
constexpr auto TextWait = std::chrono::milliseconds(50);

// The window has no wake: SDL's would go over a connection to the X server
// from the waking thread, which finds a lost connection there and can never
// come back. The loop looks at the machine every few frames anyway, so a
// stop, or a last screen to hold, is seen within that.
struct WindowSession {
    Presenter* presenter = nullptr;
    std::atomic<int> heldExitCode{-1}; // the code to hold the last screen for, or -1
};

WindowSession session;

// The window's class (X11's WM_CLASS, Wayland's app id) names the desktop
// entry the window belongs to, vpcdisk-vortle for VORTLE.EXE, so a task bar
// finds the entry's icon and name for it. SDL takes it from the environment
// alone; the program's thread waits for the open meanwhile, so nothing reads
// the environment as it changes. A class the user set stands, and the
// disk's children inherit the window with it.
void NameWindowClass(const std::string& program) {
    if (std::getenv("SDL_VIDEO_X11_WMCLASS") || std::getenv("SDL_VIDEO_WAYLAND_WMCLASS")) return;
    std::string name = program.substr(0, program.find('.'));
    for (char& c : name)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    name = VPC_WINDOW_CLASS_PREFIX + name;
    setenv("SDL_VIDEO_X11_WMCLASS", name.c_str(), 1);
    setenv("SDL_VIDEO_WAYLAND_WMCLASS", name.c_str(), 1);
}

bool OpenWindow(Presenter& p, std::string& error) {
    const SdlFunctions& sdl = Sdl();
    p.program = RunningProgramName(TheMachine());
    if (p.program.empty()) p.program = program_invocation_short_name;
    NameWindowClass(p.program);
    sdl.SetHint(SDL_HINT_APP_NAME, p.program.c_str());
    // The host handles the signals itself, and a screen saver may come on
    // while a program waits for a key as it would on any desktop.
    sdl.SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    sdl.SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    sdl.SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    // Only a desktop's display server is a window: SDL would otherwise take
    // the console's frame buffer, or nothing at all, when the server named
    // is not there. A choice of the user's own (SDL_VIDEODRIVER) stands.
    const char* x = std::getenv("DISPLAY");
    const bool onX = x && *x;
    if (std::getenv("SDL_VIDEODRIVER") == nullptr) {
        std::string drivers;
        if (onX) drivers = "x11";
        if (const char* w = std::getenv("WAYLAND_DISPLAY"); w && *w)
            drivers += drivers.empty() ? "wayland" : ",wayland";
        if (drivers.empty()) {
            error = "vpc: cannot open a window: neither DISPLAY nor WAYLAND_DISPLAY is set";
            return false;
        }
        sdl.SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
    }
    if (onX) {
        ForgiveEventsToGoneWindows();
        OnLostConnection(LoseFrontEnd);
    }
    if (sdl.Init(SDL_INIT_VIDEO) != 0) {
        error = std::string("vpc: cannot open a window") +
                (onX ? std::string(" on DISPLAY=") + x : std::string()) + ": " + sdl.GetError();
        return false;
    }
    SDL_Rect desktop{0, 0, 1024, 768};
    sdl.GetDisplayUsableBounds(0, &desktop);
    const WindowSize size = FirstWindowSize(desktop.w, desktop.h);
    p.titleShown = p.program;
    p.window = sdl.CreateWindow(p.program.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                size.width, size.height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN);
    if (p.window == nullptr) {
        error = std::string("vpc: cannot open a window: ") + sdl.GetError();
        return false;
    }
    sdl.SetWindowMinimumSize(p.window, GraphicsWidth / 2, GraphicsWidth * 3 / 8);
    p.renderer = CreateRenderer(p);
    if (p.renderer == nullptr) {
        error = std::string("vpc: cannot draw in the window: ") + sdl.GetError();
        return false;
    }
    p.screen = sdl.CreateTexture(p.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                 GraphicsWidth, GraphicsHeight);
    if (p.screen == nullptr) {
        error = std::string("vpc: cannot draw in the window: ") + sdl.GetError();
        return false;
    }
    // Shown only now: a renderer may make the window anew, and the desktop
    // should see one window, not two in a row.
    sdl.ShowWindow(p.window);
    // The frame is known only now: a window whose title bar would not fit
    // on the desktop is made a size smaller.
    int top = 0, left = 0, bottom = 0, right = 0;
    if (sdl.GetWindowBordersSize(p.window, &top, &left, &bottom, &right) == 0) {
        const WindowSize framed = FirstWindowSize(desktop.w, desktop.h, top + bottom);
        if (framed.width < size.width) {
            sdl.SetWindowSize(p.window, framed.width, framed.height);
            sdl.SetWindowPosition(p.window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
        }
    }
    sdl.SetTextureScaleMode(p.screen, SDL_ScaleModeNearest);
    sdl.SetTextureBlendMode(p.screen, SDL_BLENDMODE_NONE);
    sdl.StartTextInput();
    return true;
}

void CloseWindow(Presenter& p) {
    const SdlFunctions& sdl = Sdl();
    CloseBell(p.bell);
    if (p.sharp) sdl.DestroyTexture(p.sharp);
    if (p.screen) sdl.DestroyTexture(p.screen);
    if (p.renderer) sdl.DestroyRenderer(p.renderer);
    if (p.window) sdl.DestroyWindow(p.window);
    p = Presenter{};
    sdl.Quit();
}

bool OpenWindowFrontEnd(const FrontEndSettings& settings, std::string& error) {
    if (session.presenter == nullptr) session.presenter = new Presenter;
    Presenter& p = *session.presenter;
    p = Presenter{};
    p.settings = settings.window;
    p.trace.path = settings.windowTrace;
    if (!LoadSdl(error)) return false;
    session.heldExitCode.store(-1);
    if (!OpenWindow(p, error)) {
        CloseWindow(p);
        return false;
    }
    p.bellsRung = TheMachine().bellCount.load();
    return true;
}

void HandleEvent(Presenter& p, const SDL_Event& e, bool& presentAgain) {
    switch (e.type) {
    case SDL_QUIT:
        CloseByUser(p);
        break;
    case SDL_KEYDOWN:
        OnKeyDown(p, e.key);
        break;
    case SDL_TEXTINPUT:
        OnText(p, e.text.text);
        break;
    case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) CloseByUser(p);
        if (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
            e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
            e.window.event == SDL_WINDOWEVENT_RESIZED || e.window.event == SDL_WINDOWEVENT_SHOWN)
            presentAgain = true;
        break;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
        presentAgain = true;
        break;
    default:
        break;
    }
}

void RunWindow(const std::atomic<bool>& stop) {
    const SdlFunctions& sdl = Sdl();
    Presenter& p = *session.presenter;
    const Clock::time_point start = Clock::now();
    Clock::time_point nextLook = start;
    bool presentAgain = true;
    while (!stop.load()) {
        const Clock::time_point now = Clock::now();
        const bool watchingKey = now < p.keyWatchUntil;
        if (now >= nextLook || watchingKey) {
            const uint64_t frameNumber = static_cast<uint64_t>((now - start) / FrameInterval);
            bool composeAgain = false;
            // Read before the look, so the screen held is the one the
            // program left at its end, not one looked at before.
            const int held = session.heldExitCode.load();
            if (LookAtMachine(p, frameNumber, composeAgain) || presentAgain) {
                const bool presented = Present(p, composeAgain, presentAgain);
                presentAgain = false;
                if (composeAgain && presented) {
                    p.keyWatchUntil = {};
                    TraceChangeShown(p.trace);
                }
            }
            if (held >= 0 && !p.holding) HoldLastScreenShown(p, held);
            if (now >= nextLook) {
                // A screen that has not changed for a second is looked at
                // every third frame (and at each blink phase where it
                // blinks): a program waiting for a key costs next to
                // nothing, and a key brings the close looks back at once.
                uint64_t step = 1;
                if (frameNumber - p.lastChangeFrame >= QuietFrames) {
                    step = QuietLookFrames;
                    if (ScreenBlinks(p.shown)) step = std::min<uint64_t>(step, 8 - frameNumber % 8);
                }
                nextLook = start + (frameNumber + step) * FrameInterval;
            }
            if (p.titleReset != Clock::time_point{} && now >= p.titleReset) {
                p.titleNote.clear();
                p.titleReset = {};
                if (!p.recordingPath.empty() && RecordingNow())
                    ShowRecordingNote(p);
                else
                    ShowTitle(p);
            }
            NoteRecordingEnd(p);
        }
        if (p.textAwaited && Clock::now() >= p.announcedAt + TextWait) GiveUpWaitingForText(p);
        auto wait = std::chrono::ceil<std::chrono::milliseconds>(nextLook - Clock::now());
        if (p.textAwaited) wait = std::min(wait, std::chrono::milliseconds(5));
        if (Clock::now() < p.keyWatchUntil) wait = std::min(wait, std::chrono::milliseconds(2));
        SDL_Event e;
        if (sdl.WaitEventTimeout(&e, static_cast<int>(std::max<int64_t>(wait.count(), 1)))) {
            HandleEvent(p, e, presentAgain);
            while (sdl.PollEvent(&e))
                HandleEvent(p, e, presentAgain);
        }
    }
}

void CloseWindowFrontEnd() {
    Presenter& p = *session.presenter;
    WriteWindowTrace(p.trace);
    CloseWindow(p);
}

void HoldWindow(uint8_t exitCode) {
    session.heldExitCode.store(exitCode);
}

// Nothing to give back in an emergency: the X server cleans up after a
// process that is gone.
const FrontEnd window{"window", OpenWindowFrontEnd, RunWindow, nullptr, CloseWindowFrontEnd,
                      nullptr,  HoldWindow};

} // namespace

const FrontEnd* WindowFrontEnd() {
    return &window;
}
