// What the window should show: the machine's screen as 640x350 pixels at a
// moment of the adapter's blink, with the text cursor, and where that
// picture lies in a window of a given size. Pure functions; the thread that
// hands the pixels to SDL is in window/.
#pragma once

#include <cstdint>
#include <string>

#include "platform/display/frontend_settings.h"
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
    GraphicsText text = {}; // cells of text drawn into the picture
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

// The text screen's rows as UTF-8 lines, each cut after its last character
// that is not a blank, with no blank rows after the last; a graphics screen
// has no text and gives nothing.
std::string WindowScreenText(const WindowScreen& screen);

// pixels: 640x350 of 0xRRGGBB.
void ComposeWindowScreen(const WindowScreen& screen, AdapterPhase phase, uint32_t* pixels);

// Where the 640x350 picture goes in a window of width x height. Always centred.
struct WindowViewport {
    int x, y, width, height;
};
WindowViewport ViewportFor(int width, int height, WindowScale scale);

// The size of the picture Sharp blows the screen up to for a viewport: the
// smallest whole multiple of 640x350 that covers it, so that smoothing only
// ever shrinks it and blends no more than one row (or column) per edge.
struct WindowSize {
    int width, height;
};
WindowSize SharpPrescaleFor(const WindowViewport& viewport);

// What to draw again when only the screen's rows [first, last] changed, the
// rest of the window staying as it was drawn: whole blocks of rows that map
// onto whole rows of the window, so each scaling step lands on the very
// pixels drawing the whole picture gives. Sharp's smoothing blends a row
// with the next, so its band is widened to such blocks of the blown-up
// picture. False where no such band exists (the steps' ratio falls between
// the scaler's fixed-point steps): the whole picture is drawn then.
struct WindowBand {
    int screenFirst, screenEnd; // screen rows to blow up again (Sharp) or to scale
    int sharpFirst, sharpEnd;   // rows of the blown-up picture to smooth, Sharp
    int windowFirst, windowEnd; // viewport rows these land on
};
bool WindowBandFor(const WindowViewport& viewport, bool sharpStep, const WindowSize& sharp,
                   int first, int last, WindowBand& band);

// The first window: 4:3, the biggest whole multiple of 640x480 that fits in
// the usable desktop with its frame's height (title bar and borders) above
// and below, else the biggest 4:3 size that fits. A title bar off the
// screen cannot be taken hold of; a side border of a pixel or two beyond
// its edges hides nothing, so the width counts the window alone.
WindowSize FirstWindowSize(int desktopWidth, int desktopHeight, int frameHeight = 0);

// Whether a GL renderer of this name (GL_RENDERER) draws on the CPU: there
// SDL's own software renderer costs less for the same picture.
bool IsSoftwareRasteriser(const char* glRenderer);
