// What the window should show: the machine's screen as 640x350 pixels at a
// moment of the adapter's blink, with the text cursor, and where that
// picture lies in a window of a given size. Pure functions; the thread that
// hands the pixels to SDL is in window.cpp.
#pragma once

#include <cstdint>
#include <string>

#include "platform/machine/machine.h"

// A copy of everything of the machine's screen the window shows, so it can
// be composed while the program goes on drawing.
struct WindowScreen {
    uint8_t displayMode = ColourTextMode;
    uint8_t cells[ScreenColumns * ScreenRows * 2] = {}; // the page shown, text modes
    int cursorColumn = 0;                               // 0-based, as the BIOS keeps it
    int cursorRow = 0;
    uint16_t cursorShape = 0x0607;
    uint8_t frame[GraphicsHeight][GraphicsWidth] = {}; // graphics mode
    uint8_t palette[16] = {};
};

// The adapter counts its frames at 60 Hz: blinking characters show for 16
// frames and hide for 16, the cursor shows for 8 and hides for 8.
constexpr int AdapterFramesPerSecond = 60;
struct AdapterPhase {
    bool blinkingShown = true;
    bool cursorShown = true;
};
AdapterPhase AdapterPhaseAt(uint64_t frameNumber);

// Takes what the window shows from the machine; true when it differs from
// what screen held (in which case screen now holds it).
bool TakeWindowScreen(const Machine& m, WindowScreen& screen);
// Whether the blink or the cursor phase changes what this screen looks like.
bool ScreenBlinks(const WindowScreen& screen);

// pixels: 640x350 of 0xRRGGBB.
void ComposeWindowScreen(const WindowScreen& screen, AdapterPhase phase, uint32_t* pixels);

// Where the 640x350 picture goes in a window of width x height: at 4:3.
// Integer scaling keeps the width a whole multiple of 640 (so every pixel
// column is as wide as the next) where the window has room for it; else,
// and when asked for plain fit, the biggest 4:3 area. Always centred.
struct WindowViewport {
    int x, y, width, height;
};
WindowViewport ViewportFor(int width, int height, bool integerScaling);

// The first window: 4:3, the biggest whole multiple of 640x480 that fits in
// the usable desktop, else the biggest 4:3 size that fits.
struct WindowSize {
    int width, height;
};
WindowSize FirstWindowSize(int desktopWidth, int desktopHeight);

// The window's settings: VPC_SCALE (integer or fit) and VPC_VSYNC (on or
// off), words in any case; unset or empty is the default. A value not
// understood gives false and a message that names the variable.
struct WindowSettings {
    bool integerScaling = true;
    bool vsync = true;
};
bool ParseWindowSettings(const char* scale, const char* vsync, WindowSettings& settings,
                         std::string& error);
