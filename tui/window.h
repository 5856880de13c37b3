// Pop-up windows: a rectangle of the text screen opened over whatever is
// there, optionally framed, whose interior becomes the console's text window.
// A window keeps what it covers and its own image, so it can be hidden and
// shown again later over a different screen. Also the cursor-shape
// operations, the console window reset and the start-up screen segment.
//
// There is no window stack: callers hide overlapping windows in the reverse
// order of showing them, and give every window an area on the screen
// (framed ones at least 4 wide and 2 high).
#pragma once

#include <cstdint>

#include "tui/screen.h"

enum FrameStyle : uint8_t {
    DoubleFrame = 0,
    SingleFrame = 1,
    NoFrame = 2,
};

struct PopupWindow {
    uint8_t column; // leftmost screen column, 1-based
    uint8_t row;    // top screen row, 1-based
    // Console cursor inside the interior, kept while the window is hidden.
    uint8_t cursorColumn;
    uint8_t cursorRow;
    uint8_t height;
    uint8_t width;
    uint8_t frameStyle; // FrameStyle
    int16_t backgroundColour;
    int16_t frameColour;
    int16_t textColour;
    // width x height cells each; nullptr while the window is closed.
    ScreenCell* backgroundBuffer; // what the window covers
    ScreenCell* imageBuffer;      // the window's own content while hidden
};

// ok is false when a buffer could not be allocated; nothing is drawn then.
void OpenWindow(uint8_t column, uint8_t row, uint8_t width, uint8_t height, uint8_t frameStyle,
                int16_t textColour, int16_t backgroundColour, int16_t frameColour, bool& ok,
                PopupWindow& window);
void FreeWindow(PopupWindow& window);
// Puts a hidden window back over the current screen.
void ShowWindow(PopupWindow& window);
// Makes a visible window the console window again, without drawing.
void SelectWindow(PopupWindow& window);
// Saves the window's image and cursor and restores what it covered.
void HideWindow(PopupWindow& window);

uint16_t ReadCursorShape();
void SetCursorShape(uint16_t shape);
void HideCursor();
void ResetScreenWindow();
void InitVideoSegment();
