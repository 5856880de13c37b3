// Inside the window front end: the record its thread keeps and what its
// files call each other with. Only the window's own files include this.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/display/inner/window_compose.h"
#include "platform/display/window/inner/bell.h"
#include "platform/display/window/inner/sdl.h"
#include "platform/display/window/inner/trace.h"

namespace window_inner {

using Clock = std::chrono::steady_clock;

// The adapter's frame: the machine is looked at this often, so a change is
// on screen within one frame; looking costs a comparison of the screen.
constexpr auto FrameInterval = std::chrono::microseconds(1000000 / AdapterFramesPerSecond);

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
    // What the window holds from the last whole frame drawn: its size and
    // whether Sharp's blown-up picture was drawn through.
    bool drawnValid = false;
    int drawnWidth = 0, drawnHeight = 0;
    bool drawnSharp = false;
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

// Presenting.
// The whole window: black around the picture, the picture scaled into its
// viewport. Whether Sharp's blown-up picture was drawn through.
bool DrawWhole(Presenter& p, const WindowViewport& v);
// Only the band the screen's changed rows [first, last] land on (drawn),
// over what the renderer holds from the frame before; false where no band
// gives the whole picture's pixels.
bool DrawBand(Presenter& p, const WindowViewport& v, int first, int last, SDL_Rect& drawn);
bool Present(Presenter& p, bool composeAgain, bool drawAgain);
bool LookAtMachine(Presenter& p, uint64_t frameNumber, bool& composeAgain);

// The title.
void ShowTitle(Presenter& p);
void ShowTitleMessage(Presenter& p, const std::string& message);
void ShowTitleFileNote(Presenter& p, const std::string& note, const std::string& path);
void ShowRecordingNote(Presenter& p);
void NoteRecordingEnd(Presenter& p);

// The keys the window keeps for itself.
void SaveScreenshot(Presenter& p);
void ToggleRecording(Presenter& p);
void ToggleFullScreen(Presenter& p);

// Key events and text.
void GiveUpWaitingForText(Presenter& p);
void OnKeyDown(Presenter& p, const SDL_KeyboardEvent& e);
void OnText(Presenter& p, const char* utf8);

// The ways out.
void CloseByUser(Presenter& p);
void HoldLastScreenShown(Presenter& p, int exitCode);

SDL_Renderer* CreateRenderer(Presenter& p);

} // namespace window_inner
