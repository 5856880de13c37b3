// The window front end: one thread that owns SDL, shows the machine's screen
// in a window at 4:3 and turns key events into key words.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/base/keys.h"
#include "platform/base/write_all.h"
#include "platform/display/frontend.h"
#include "platform/display/recorder.h"
#include "platform/display/screenshot.h"
#include "platform/display/window/bell.h"
#include "platform/display/window/keys.h"
#include "platform/display/window/sdl.h"
#include "platform/display/window/trace.h"
#include "platform/display/window/x11.h"
#include "platform/display/window_compose.h"
#include "platform/machine/keyboard.h"
#include "platform/machine/screen_reading.h"

namespace {

using Clock = std::chrono::steady_clock;

// The adapter's frame: the machine is looked at this often, so a change is
// on screen within one frame; looking costs a comparison of the screen.
constexpr auto FrameInterval = std::chrono::microseconds(1000000 / AdapterFramesPerSecond);
constexpr uint64_t QuietFrames = AdapterFramesPerSecond;
constexpr uint64_t QuietLookFrames = 3;
// A key announced by its key event waits this long for its character from
// text input before it goes in as the PC would have given it.
constexpr auto TextWait = std::chrono::milliseconds(50);
// How long a message stays in the title bar.
constexpr auto TitleMessageTime = std::chrono::seconds(4);

struct Presenter {
    WindowSettings settings;
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* screen = nullptr; // 640x350, the machine's pixels
    SDL_Texture* sharp = nullptr;  // the screen blown up by whole pixels, then smoothed to size
    int sharpWidth = 0, sharpHeight = 0;
    std::string program; // the running program's name, which the title gives
    std::string titleNote;
    std::string titleShown;
    std::string recordingPath; // the recording F11 started, while it goes on
    Clock::time_point titleReset{};

    // Full screen made by the window itself where no window manager would
    // answer SDL's request: the window's place before, to go back to.
    bool ownFullScreen = false;
    SDL_Rect beforeFullScreen{};

    WindowScreen shown;
    bool shownValid = false;
    AdapterPhase phase;
    std::vector<uint32_t> pixels = std::vector<uint32_t>(GraphicsWidth * GraphicsHeight);
    std::vector<uint32_t> next = std::vector<uint32_t>(GraphicsWidth * GraphicsHeight);
    bool textureValid = false; // the texture holds pixels
    // A key just went in: the machine is looked at every few milliseconds
    // until its effect shows, so the answer is on screen within the frame.
    Clock::time_point keyWatchUntil{};
    uint64_t lastChangeFrame = 0; // the adapter frame the machine's screen last changed in
    uint32_t bellsRung = 0;
    WindowBell bell;

    // A character key waiting for its text.
    bool textAwaited = false;
    uint16_t announced = 0;
    Clock::time_point announcedAt{};
    bool swallowText = false; // the key went in already; its text must not

    bool closing = false;
    // The outermost program ended with a failure's code: its last screen
    // stays, the title says so, until a key or the close lets it go.
    bool holding = false;
    std::string endNote;
    WindowTrace trace;
};

// The window has no wake: SDL's would go over a connection to the X server
// from the waking thread, which finds a lost connection there and can never
// come back. The loop looks at the machine every few frames anyway, so a
// stop, or a last screen to hold, is seen within that.
struct WindowSession {
    Presenter* presenter = nullptr;
    std::atomic<int> heldExitCode{-1}; // the code to hold the last screen for, or -1
};

WindowSession session;

// Whether a frame went out: a composition that looks as the last one did (a
// cursor blinking in black on black) sends nothing unless the window must be
// drawn again anyway.
bool Present(Presenter& p, bool composeAgain, bool drawAgain) {
    const SdlFunctions& sdl = Sdl();
    if (p.window == nullptr) return false;
    if (composeAgain) {
        ComposeWindowScreen(p.shown, p.phase, p.next.data());
        // Only the rows that changed go to the texture: a figure growing
        // changes a few rows a frame.
        int first = 0, last = GraphicsHeight - 1;
        if (p.textureValid) {
            const auto row = [&p](int y) {
                return std::memcmp(&p.next[y * GraphicsWidth], &p.pixels[y * GraphicsWidth],
                                   GraphicsWidth * 4) != 0;
            };
            while (first < GraphicsHeight && !row(first))
                ++first;
            while (last > first && !row(last))
                --last;
        }
        if (first == GraphicsHeight) {
            if (!drawAgain) return false;
        } else {
            p.pixels.swap(p.next);
            const SDL_Rect rows{0, first, GraphicsWidth, last - first + 1};
            sdl.UpdateTexture(p.screen, &rows, &p.pixels[first * GraphicsWidth], GraphicsWidth * 4);
            p.textureValid = true;
        }
    }
    // The size the renderer draws at now: asked every frame, since a size
    // event may come late or (full screen without a window manager) never.
    int width = 0, height = 0;
    sdl.GetRendererOutputSize(p.renderer, &width, &height);
    p.trace.width = width;
    p.trace.height = height;
    const WindowViewport v = ViewportFor(width, height, p.settings.scale);
    const SDL_Rect to{v.x, v.y, v.width, v.height};
    sdl.SetRenderTarget(p.renderer, nullptr);
    sdl.SetRenderDrawColor(p.renderer, 0, 0, 0, 255);
    sdl.RenderClear(p.renderer);
    if (p.settings.scale == WindowScale::Sharp) {
        // Straight smoothing of 350 lines to the window's height would blur
        // every row: the screen is first blown up by whole pixels, and only
        // that is smoothed down to size, so a row blends with the next in
        // one window row at most. Without render targets the rows are
        // repeated instead, as for integer scaling.
        const WindowSize sharp = SharpPrescaleFor(v);
        if (sdl.RenderTargetSupported(p.renderer) &&
            (p.sharp == nullptr || p.sharpWidth != sharp.width || p.sharpHeight != sharp.height)) {
            if (p.sharp) sdl.DestroyTexture(p.sharp);
            p.sharp = sdl.CreateTexture(p.renderer, SDL_PIXELFORMAT_ARGB8888,
                                        SDL_TEXTUREACCESS_TARGET, sharp.width, sharp.height);
            if (p.sharp) {
                sdl.SetTextureScaleMode(p.sharp, SDL_ScaleModeLinear);
                sdl.SetTextureBlendMode(p.sharp, SDL_BLENDMODE_NONE);
            }
            p.sharpWidth = sharp.width;
            p.sharpHeight = sharp.height;
        }
    }
    if (p.settings.scale == WindowScale::Sharp && p.sharp != nullptr &&
        sdl.SetRenderTarget(p.renderer, p.sharp) == 0) {
        sdl.RenderCopy(p.renderer, p.screen, nullptr, nullptr);
        sdl.SetRenderTarget(p.renderer, nullptr);
        sdl.RenderCopy(p.renderer, p.sharp, nullptr, &to);
    } else {
        sdl.RenderCopy(p.renderer, p.screen, nullptr, &to);
    }
    sdl.RenderPresent(p.renderer);
    ++p.trace.framesPresented;
    return true;
}

// The title names the program running now (and how it ended, while its last
// screen is held), a note after it for a while.
void ShowTitle(Presenter& p) {
    if (p.window == nullptr) return;
    const std::string named = p.program + p.endNote;
    const std::string title = p.titleNote.empty() ? named : named + " - " + p.titleNote;
    if (title == p.titleShown) return;
    Sdl().SetWindowTitle(p.window, title.c_str());
    p.titleShown = title;
}

void ShowTitleMessage(Presenter& p, const std::string& message) {
    p.titleNote = message;
    p.titleReset = Clock::now() + TitleMessageTime;
    ShowTitle(p);
}

// "screenshot saved as /home/ann/vpc-....png": the whole path, so the file
// can be found from any directory.
std::string WholePath(const std::string& path) {
    std::error_code ignored;
    const std::filesystem::path whole = std::filesystem::absolute(path, ignored);
    return whole.empty() ? path : whole.string();
}

void ShowTitleFileNote(Presenter& p, const std::string& note, const std::string& path) {
    ShowTitleMessage(p, note + " " + WholePath(path));
}

// F12: the screen as the machine holds it, into the directory the first
// program was started in.
void SaveScreenshot(Presenter& p) {
    std::string path = NewScreenshotPath(TheMachine().settings.startDir, std::time(nullptr));
    std::string error;
    bool saved = false;
    {
        const ScreenReading reading; // the machine's screen, looked at while it changes
        saved = WriteNewScreenshot(TheMachine(), path, error);
    }
    if (saved)
        ShowTitleFileNote(p, "screenshot saved as", path);
    else
        ShowTitleMessage(p, error);
}

// "recording into PATH (F11 stops)" stands in the title for as long as the
// recording goes on, and comes back after any other note.
void ShowRecordingNote(Presenter& p) {
    ShowTitleMessage(p, "recording into " + WholePath(p.recordingPath) + " (F11 stops)");
    p.titleReset = {};
}

// F11: starts a recording into the directory the first program was started
// in, or ends the one being made; the title says so all the while.
void ToggleRecording(Presenter& p) {
    std::string path, error;
    if (RecordingNow()) {
        p.recordingPath.clear();
        if (StopRecording(path, error))
            ShowTitleFileNote(p, "recording saved as", path);
        else
            ShowTitleMessage(p, error);
        return;
    }
    const Machine& m = TheMachine();
    path = NewScreenshotPath(m.settings.startDir, std::time(nullptr), ".gif");
    if (!StartNewRecording(path, m.settings, error)) {
        ShowTitleMessage(p, error);
        return;
    }
    p.recordingPath = path;
    ShowRecordingNote(p);
}

// A recording that ended by itself (its length reached) says where it went.
void NoteRecordingEnd(Presenter& p) {
    if (p.recordingPath.empty() || RecordingNow()) return;
    ShowTitleFileNote(p, "recording saved as", p.recordingPath);
    p.recordingPath.clear();
}

// A key just went in: the machine is watched closely until it shows.
void NoteKey(Presenter& p) {
    const Clock::time_point now = Clock::now();
    p.keyWatchUntil = now + FrameInterval;
    TraceKey(p.trace, now);
}

void Push(Presenter& p, uint16_t word) {
    if (word == 0) return;
    PushKey(word);
    NoteKey(p);
}

// A key event whose character never came as text goes in as the PC gives it.
void GiveUpWaitingForText(Presenter& p) {
    if (!p.textAwaited) return;
    p.textAwaited = false;
    Push(p, p.announced);
}

// Alt+Enter. A window manager makes the window full screen when asked;
// without one nobody answers, while SDL takes the window as full screen at
// once and would draw for a size the window never gets. There the window
// covers its display itself, without a frame, and goes back the same way.
void ToggleFullScreen(Presenter& p) {
    const SdlFunctions& sdl = Sdl();
    if (p.ownFullScreen) {
        const SDL_Rect& r = p.beforeFullScreen;
        sdl.SetWindowBordered(p.window, SDL_TRUE);
        sdl.SetWindowSize(p.window, r.w, r.h);
        sdl.SetWindowPosition(p.window, r.x, r.y);
        p.ownFullScreen = false;
        return;
    }
    const bool full = sdl.GetWindowFlags(p.window) & SDL_WINDOW_FULLSCREEN_DESKTOP;
    if (full || WindowManagerRuns(p.window)) {
        sdl.SetWindowFullscreen(p.window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
        return;
    }
    SDL_Rect display{};
    if (sdl.GetDisplayBounds(std::max(sdl.GetWindowDisplayIndex(p.window), 0), &display) != 0)
        return;
    SDL_Rect& r = p.beforeFullScreen;
    sdl.GetWindowPosition(p.window, &r.x, &r.y);
    sdl.GetWindowSize(p.window, &r.w, &r.h);
    sdl.SetWindowBordered(p.window, SDL_FALSE);
    sdl.SetWindowPosition(p.window, display.x, display.y);
    sdl.SetWindowSize(p.window, display.w, display.h);
    p.ownFullScreen = true;
}

// A failure's last screen: any key lets it go, but for F12 and Alt+Enter,
// which still do their work on it, and a key held since before the end.
void OnKeyDownWhileHolding(Presenter& p, const WindowKey& key, const SDL_KeyboardEvent& e) {
    if (key.kind == WindowKeyKind::None || e.repeat) return;
    if (key.kind == WindowKeyKind::Screenshot) {
        SaveScreenshot(p);
    } else if (key.kind == WindowKeyKind::FullScreen) {
        ToggleFullScreen(p);
    } else {
        Sdl().HideWindow(p.window);
        ReleaseLastScreen();
    }
}

void OnKeyDown(Presenter& p, const SDL_KeyboardEvent& e) {
    const SdlFunctions& sdl = Sdl();
    GiveUpWaitingForText(p);
    p.swallowText = false;
    // Right Alt is Alt where the layout makes no AltGr of it (a US layout).
    uint16_t modifiers = e.keysym.mod;
    if ((modifiers & KMOD_RALT) && sdl.GetKeyFromScancode(SDL_SCANCODE_RALT) != SDLK_MODE)
        modifiers |= KMOD_LALT;
    const WindowKey key = WindowKeyOf(e.keysym.scancode, e.keysym.sym, modifiers);
    if (p.holding) {
        OnKeyDownWhileHolding(p, key, e);
        return;
    }
    switch (key.kind) {
    case WindowKeyKind::None:
        return;
    case WindowKeyKind::Word:
        Push(p, key.word);
        p.swallowText = true;
        return;
    case WindowKeyKind::Text:
        p.textAwaited = true;
        p.announced = key.word;
        p.announcedAt = Clock::now();
        return;
    case WindowKeyKind::Break:
        p.swallowText = true;
        RequestBreak(); // may end this process
        return;
    case WindowKeyKind::Screenshot:
        p.swallowText = true;
        if (!e.repeat) SaveScreenshot(p);
        return;
    case WindowKeyKind::Record:
        p.swallowText = true;
        if (!e.repeat) ToggleRecording(p);
        return;
    case WindowKeyKind::FullScreen:
        p.swallowText = true;
        if (!e.repeat) ToggleFullScreen(p);
        return;
    }
}

void OnText(Presenter& p, const char* utf8) {
    if (p.holding) return;
    if (p.swallowText) {
        p.swallowText = false;
        return;
    }
    std::vector<uint16_t> words;
    const unsigned char* s = reinterpret_cast<const unsigned char*>(utf8);
    while (*s) {
        char32_t u = *s;
        int extra = u < 0x80 ? 0 : u < 0xE0 ? 1 : u < 0xF0 ? 2 : 3;
        if (extra > 0) u &= (0x3F >> extra);
        ++s;
        for (; extra > 0 && (*s & 0xC0) == 0x80; --extra, ++s)
            u = (u << 6) | (*s & 0x3F);
        // Text without its key event (an input method, a paste) gets the
        // scan code the character has on the PC's own layout, as typed.
        const uint16_t announced =
            p.textAwaited ? p.announced
                          : (u < 0x80 ? KeyWordForCharacter(static_cast<uint8_t>(u)) : 0);
        p.textAwaited = false;
        if (const uint16_t word = WindowTextKeyWord(u, announced)) words.push_back(word);
    }
    if (!words.empty()) {
        PushKeys(words);
        NoteKey(p);
    }
}

// Closing the window is the hang-up of a terminal; on a failure's last
// screen, only the let-go of it.
void CloseByUser(Presenter& p) {
    if (p.closing) return;
    p.closing = true;
    if (p.window) Sdl().HideWindow(p.window);
    if (p.holding)
        ReleaseLastScreen();
    else
        HangUp();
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

// Looks at the machine once per adapter frame; true when the window should
// show something new.
bool LookAtMachine(Presenter& p, uint64_t frameNumber, bool& composeAgain) {
    const Machine& m = TheMachine();
    ++p.trace.looks;
    {
        const ScreenReading reading; // the machine's screen, looked at while it changes
        composeAgain = TakeWindowScreen(m, p.shown) || !p.shownValid;
    }
    if (composeAgain) p.lastChangeFrame = frameNumber;
    p.shownValid = true;
    const AdapterPhase phase = AdapterPhaseAt(frameNumber);
    if ((phase.blinkingShown != p.phase.blinkingShown ||
         phase.cursorShown != p.phase.cursorShown)) {
        p.phase = phase;
        if (ScreenBlinks(p.shown)) composeAgain = true;
    }
    if (std::string program = RunningProgramName(m); !program.empty() && program != p.program) {
        p.program = std::move(program);
        ShowTitle(p);
    }
    const uint32_t bells = m.bellCount.load(std::memory_order_relaxed);
    if (bells != p.bellsRung) {
        p.bellsRung = bells;
        SoundBell(p.bell);
    }
    QuietBell(p.bell);
    return composeAgain;
}

// The outermost program ended with a failure's code: its last screen, just
// looked at, stays, and the title says how to go on. Its text goes to a
// terminal's standard error too, where it is read after the window is gone.
void HoldLastScreenShown(Presenter& p, int exitCode) {
    p.holding = true;
    p.endNote =
        " ended (exit code " + std::to_string(exitCode) + "): press any key or close the window";
    ShowTitle(p);
    if (isatty(STDERR_FILENO)) {
        const std::string text = WindowScreenText(p.shown);
        WriteAll(STDERR_FILENO, text.data(), text.size());
    }
}

// Whether the renderer is GL drawn by the CPU (Mesa's llvmpipe on a desktop
// without a GPU, or Xvfb): there it costs more than SDL's own software
// renderer for the same picture.
bool DrawsGlOnTheCpu(SDL_Renderer* renderer) {
    const SdlFunctions& sdl = Sdl();
    SDL_RendererInfo info{};
    if (sdl.GetRendererInfo(renderer, &info) != 0 || info.name == nullptr ||
        std::strncmp(info.name, "opengl", 6) != 0)
        return false;
    // The renderer's context is this thread's current one.
    using GetString = const unsigned char* (*)(unsigned int);
    const auto getString = reinterpret_cast<GetString>(sdl.GL_GetProcAddress("glGetString"));
    if (getString == nullptr) return false;
    constexpr unsigned int GlRenderer = 0x1F01;
    return IsSoftwareRasteriser(reinterpret_cast<const char*>(getString(GlRenderer)));
}

SDL_Renderer* CreateRenderer(Presenter& p) {
    const SdlFunctions& sdl = Sdl();
    const Uint32 vsync = p.settings.vsync ? SDL_RENDERER_PRESENTVSYNC : 0;
    SDL_Renderer* renderer = sdl.CreateRenderer(p.window, -1, SDL_RENDERER_ACCELERATED | vsync);
    // A renderer the user named stands.
    const char* named = std::getenv("SDL_RENDER_DRIVER");
    if (renderer != nullptr && (named == nullptr || *named == '\0') && DrawsGlOnTheCpu(renderer)) {
        sdl.DestroyRenderer(renderer);
        // The window's pixels go straight to the server, not through GL
        // again; no vsync, which SDL's software renderer would only
        // imitate by sleeping, while the window keeps the adapter's pace.
        sdl.SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        renderer = sdl.CreateRenderer(p.window, -1, SDL_RENDERER_SOFTWARE);
        if (renderer == nullptr)
            renderer = sdl.CreateRenderer(p.window, -1, SDL_RENDERER_ACCELERATED | vsync);
    }
    if (renderer == nullptr) renderer = sdl.CreateRenderer(p.window, -1, vsync);
    if (renderer == nullptr) renderer = sdl.CreateRenderer(p.window, -1, 0);
    SDL_RendererInfo info{};
    if (renderer != nullptr && sdl.GetRendererInfo(renderer, &info) == 0)
        p.trace.softwareRenderer = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    return renderer;
}

bool OpenWindow(Presenter& p, std::string& error) {
    const SdlFunctions& sdl = Sdl();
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
    p.program = RunningProgramName(TheMachine());
    if (p.program.empty()) p.program = program_invocation_short_name;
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

bool OpenWindowFrontEnd(std::string& error) {
    if (session.presenter == nullptr) session.presenter = new Presenter;
    Presenter& p = *session.presenter;
    p = Presenter{};
    if (!ParseWindowSettings(std::getenv("VPC_SCALE"), std::getenv("VPC_VSYNC"), p.settings, error))
        return false;
    if (const char* trace = std::getenv("VPC_WINDOW_TRACE")) p.trace.path = trace;
    if (!LoadSdl(error)) return false;
    session.heldExitCode.store(-1);
    if (!OpenWindow(p, error)) {
        CloseWindow(p);
        return false;
    }
    p.bellsRung = TheMachine().bellCount.load();
    return true;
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
