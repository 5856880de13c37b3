// The BIOS video services and the DOS character services the kit calls.
#pragma once

#include <cstdint>

// Video service 1: cursor shape, start scan line high byte, end line low byte.
void VideoSetCursorShape(uint16_t shape);
// Video service 2: cursor position (0-based) of a page.
void VideoSetCursorPosition(uint8_t page, uint8_t row, uint8_t column);
// Video service 3: cursor position of a page and the cursor shape.
struct CursorState {
    uint8_t row;
    uint8_t column;
    uint16_t shape;
};
CursorState VideoReadCursor(uint8_t page);
// Video service 6: scroll a window (0-based, inclusive) up; lines 0 blanks it.
void VideoScrollUp(uint8_t lines, uint8_t attribute, uint8_t top, uint8_t left, uint8_t bottom,
                   uint8_t right);
// Video service 9: write a character and attribute count times at the cursor
// of a page; the cursor does not move. In graphics mode the characters are
// drawn into the picture, a cell being 8x14 pixels: the glyph in the
// attribute's foreground colour over its background colour, and the cell
// kept as text (GraphicsText) for the front ends to show in the text
// colours; bit 7 set: the glyph exclusive-ored onto the picture, no text kept.
void VideoWriteCharAttr(uint8_t page, uint8_t character, uint8_t attribute, uint16_t count);
// Video service 0x0F/0: the current mode.
uint8_t VideoCurrentMode();

// DOS function 2: one character to standard output, that is the teletype at
// the cursor of the active page: CR, LF, backspace and bell act; the screen
// scrolls at the bottom. In graphics mode the character is drawn into the
// picture in light grey (7).
void DosWriteChar(uint8_t character);
// DOS function 7: one key without echo.
uint8_t DosReadKey();

// Rings the machine's bell (a front end makes it heard).
void RingBell();
