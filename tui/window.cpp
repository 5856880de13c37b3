/*
 * Draws pop-up windows by swapping rectangles of screen cells between the screen and two buffers.
 * OpenWindow saves what lies underneath and draws an empty window; HideWindow stores the window's
 * image and puts the background back; ShowWindow does the reverse with a freshly saved background.
 * The console has one text window, colour pair and cursor, so showing or selecting a window loads
 * its own into the console. A window should be hidden before FreeWindow, which leaves the screen
 * as it is.
 */
#include "tui/window.h"

#include <new>

#include "platform/machine/memory.h"
#include "platform/video/bios.h"
#include "platform/video/console.h"

namespace {

constexpr uint16_t HiddenCursorShape = 0x0F0F;

// Background goes in the high four bits and foreground in the low four: 6 and 14 give 0x6E. A
// foreground above 15 would spill into the background.
uint8_t Attribute(int16_t background, int16_t foreground) {
    return static_cast<uint8_t>(background * 16 + foreground);
}

AreaBuffer Cells(const PopupWindow& window, ScreenCell* buffer) {
    if (buffer == nullptr) return {};
    return {buffer, static_cast<std::size_t>(window.width) * window.height};
}

// The console window of the interior: one blank column inside the frame on
// each side, or two columns in from the edge when there is no frame.
void SetInteriorWindow(const PopupWindow& w) {
    // A framed window at column 10, 60 wide, gets columns 13 to 66; an unframed one at column 1,
    // 80 wide, gets 3 to 78. The top and bottom rows are left out in both cases.
    const int inset = w.frameStyle == NoFrame ? 2 : 3;
    SetTextWindow(w.column + inset, w.row + 1, w.column + w.width - 1 - inset,
                  w.row + w.height - 2);
}

void TakeConsole(const PopupWindow& w) {
    SetTextColor(static_cast<uint8_t>(w.textColour));
    SetTextBackground(static_cast<uint8_t>(w.backgroundColour));
    SetInteriorWindow(w);
    // Must follow SetInteriorWindow, because the saved position is relative to the interior.
    MoveCursor(w.cursorColumn, w.cursorRow);
}

} // namespace

void OpenWindow(uint8_t column, uint8_t row, uint8_t width, uint8_t height, uint8_t frameStyle,
                int16_t textColour, int16_t backgroundColour, int16_t frameColour, bool& ok,
                PopupWindow& window) {
    ok = true;
    const std::size_t cells = static_cast<std::size_t>(width) * height;
    ScreenCell* background = new (std::nothrow) ScreenCell[cells];
    // Tried only when the first allocation worked, so a null image covers both failures. The
    // window's fields are still untouched then.
    ScreenCell* image = background != nullptr ? new (std::nothrow) ScreenCell[cells] : nullptr;
    if (image == nullptr) {
        delete[] background;
        ok = false;
        return;
    }
    // Overwrites the old pointers, so a window already open must be freed before it is opened
    // again.
    window.backgroundBuffer = background;
    window.imageBuffer = image;
    window.column = column;
    window.row = row;
    window.height = height;
    window.width = width;
    window.frameStyle = frameStyle;
    window.textColour = textColour;
    window.backgroundColour = backgroundColour;
    window.frameColour = frameColour;

    // Has to come before the frame is drawn, or the frame would be saved as part of the
    // background.
    SaveAndClearArea(Cells(window, background), column, row, width, height,
                     Attribute(backgroundColour, textColour));
    if (frameStyle != NoFrame) {
        const char style = frameStyle == DoubleFrame ? 'D' : 'S';
        DrawBox(style, style, static_cast<uint8_t>(column + 1), row,
                static_cast<uint8_t>(width - 2), height, Attribute(backgroundColour, frameColour));
    }
    SetInteriorWindow(window);
    window.cursorColumn = 1;
    window.cursorRow = 1;
    MoveCursor(1, 1);
    SetTextColor(static_cast<uint8_t>(textColour));
    SetTextBackground(static_cast<uint8_t>(backgroundColour));
    SaveArea(Cells(window, image), column, row, width, height);
}

void FreeWindow(PopupWindow& window) {
    delete[] window.imageBuffer;
    delete[] window.backgroundBuffer;
    window.imageBuffer = nullptr;
    window.backgroundBuffer = nullptr;
}

void ShowWindow(PopupWindow& window) {
    // The background is saved anew each time, before the image covers it. Calling this on a
    // visible window would save the window itself as its background.
    SaveArea(Cells(window, window.backgroundBuffer), window.column, window.row, window.width,
             window.height);
    RestoreArea(Cells(window, window.imageBuffer), window.column, window.row, window.width,
                window.height);
    TakeConsole(window);
}

void SelectWindow(PopupWindow& window) {
    // The cursor returns to where OpenWindow or the last HideWindow recorded it, not to where
    // later output left it.
    TakeConsole(window);
}

void HideWindow(PopupWindow& window) {
    SaveArea(Cells(window, window.imageBuffer), window.column, window.row, window.width,
             window.height);
    // Reads the console's current cursor, so this window must be the console window when it is
    // hidden.
    window.cursorColumn = static_cast<uint8_t>(CursorColumn());
    window.cursorRow = static_cast<uint8_t>(CursorRow());
    RestoreArea(Cells(window, window.backgroundBuffer), window.column, window.row, window.width,
                window.height);
}

uint16_t ReadCursorShape() {
    return VideoReadCursor(0).shape;
}

void SetCursorShape(uint16_t shape) {
    VideoSetCursorShape(shape);
}

void HideCursor() {
    // The old shape is not kept here; a caller that wants it back reads it first.
    SetCursorShape(HiddenCursorShape);
}

void ResetScreenWindow() {
    SetTextWindow(1, 1, ScreenColumns, ScreenRows);
    MoveCursor(1, 1);
}

void InitVideoSegment() {
    Kit.VideoSegment = StartupTextMode() == MonoTextMode ? MonoTextSegment : ColourTextSegment;
}
