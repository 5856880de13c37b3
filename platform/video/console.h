// The text console: output through a text window in the current attribute,
// key input and waits. Coordinates are 1-based cells.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/base/shortstring.h"

// Output, clearing and scrolling stay inside the window; the cursor goes to
// its top left. An impossible box is ignored.
void SetTextWindow(int x1, int y1, int x2, int y2);
void ClearWindow();                   // blanks in TextAttribute, cursor home
void ClearToEndOfLine();              // blanks from the cursor to the window's right edge
void MoveCursor(int column, int row); // window-relative; outside the window ignored
int CursorColumn();                   // window-relative
int CursorRow();
struct WindowOrigin {
    uint8_t column; // 0-based
    uint8_t row;
};
WindowOrigin TextWindowOrigin();

// Foreground = c and 15, blink on exactly when c is 16 or more.
void SetTextColor(uint8_t c);
// Background = c and 7, blink kept.
void SetTextBackground(uint8_t c);
uint8_t TextAttribute();
void SetTextAttribute(uint8_t attribute);

// Output at the cursor: wraps past the window's right edge, scrolls past its
// last row. A width pads on the left with blanks, as a field does.
void WriteText(std::string_view text, int width = 0);
void WriteText(const char* text, int width = 0);
template <std::size_t N> void WriteText(const ShortString<N>& text, int width = 0) {
    WriteText(text.View(), width);
}
void WriteNumber(long value, int width = 0);
void WriteChar(char c);
void WriteLine();
void WriteLine(std::string_view text, int width = 0);
void WriteLine(const char* text, int width = 0);
template <std::size_t N> void WriteLine(const ShortString<N>& text, int width = 0) {
    WriteLine(text.View(), width);
}

// A typed line with echo, ended by Enter; Backspace takes back a character;
// characters beyond the capacity are dropped.
String255 ReadLine(uint8_t capacity = 255);

void WaitMilliseconds(uint16_t ms);

// The text mode the machine started in (3 colour, 7 monochrome).
uint8_t StartupTextMode();
// Switches to a text mode: blank screen, whole-screen window, cursor home.
void SelectTextMode(uint8_t mode);

// For a new program on the machine: whole-screen window, attribute 7, as a
// DOS program finds the console at its start. Keeps the screen as it is.
void ResetConsole();
