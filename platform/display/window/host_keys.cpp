// The keys the window keeps for itself: F12 (a screenshot), F11 (a
// recording) and Alt+Enter (full screen).
#include <algorithm>
#include <ctime>
#include <string>

#include "platform/display/recorder.h"
#include "platform/display/screenshot.h"
#include "platform/display/window/inner/presenter.h"
#include "platform/display/window/inner/x11.h"
#include "platform/machine/screen_reading.h"

namespace window_inner {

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

} // namespace window_inner
