// What the terminal should show for the machine's screen: the text page as
// cells, the graphics frame buffer as symbols (symbols.h) or pixels
// (pixels.h), or a request for a bigger terminal. Pure functions of the
// screen contents and the terminal size.
#pragma once

#include <cstdint>

#include "platform/display/terminal/inner/caps.h"
#include "platform/display/terminal/inner/output.h"
#include "platform/machine/machine.h"

constexpr const char* TerminalTooSmallMessage =
    "Please make the terminal at least 80 columns by 25 rows";

// The ANSI colour number of a DOS text colour 0..15: DOS counts blue, green,
// red where ANSI counts red, green, blue, and brown is ANSI's yellow.
uint8_t AnsiOfTextColour(uint8_t colour);
// The index 16..255 of the 256-colour cube or grey ramp nearest to a
// 0xRRGGBB colour. The first 16 indices are left out: they are the
// terminal's own 16 colours, whatever it makes of them.
uint8_t Nearest256Colour(uint32_t rgb);
// A text colour 0..15 (the adapter's standard palette) as the terminal is told it.
TerminalColour TerminalColourOfText(uint8_t colour, ColourDepth depth);
// A hardware colour 0..63 as the terminal is told it: exact in 24 bits,
// else the nearest of the 256 or of the 16 colours.
TerminalColour TerminalColourOfHardware(uint8_t hardwareColour, ColourDepth depth);

// The cursor as its shape shows it: start scan line in the high byte, end
// line in the low byte, in a cell of 14 lines.
bool CursorShapeVisible(uint16_t shape);
CursorStyle CursorStyleOfShape(uint16_t shape);

struct TextScreen {
    const uint8_t* cells = nullptr; // 80 x 25 pairs of character and attribute
    bool monochrome = false;        // attributes as the monochrome adapter shows them
    int cursorColumn = 0;           // 0-based, as the BIOS keeps it
    int cursorRow = 0;
    uint16_t cursorShape = 0x0607;
};

// The terminal is big enough for the text screen.
bool TerminalFitsTextScreen(int columns, int rows);

// Each fills a frame already sized to the terminal (ClearTerminalFrame).
// The text screen sits in the middle of a terminal bigger than 80 x 25.
void ComposeTextScreen(const TextScreen& screen, ColourDepth depth, TerminalFrame& frame);
// The picture in half blocks; it keeps the screen's 4:3 shape and sits in the middle.
void ComposeGraphicsScreen(const uint8_t (&pixels)[GraphicsHeight][GraphicsWidth],
                           const uint8_t (&palette)[16], ColourDepth depth, TerminalFrame& frame,
                           const GraphicsText* text = nullptr);
void ComposeTooSmallMessage(TerminalFrame& frame);

// Sizes and clears the frame for what the terminal will show: the text
// screen, its message when the terminal is too small, or a picture of that
// kind. The frame is never bigger than what can show detail, and sits in
// the middle of the terminal, so the cost stays flat as the terminal grows.
void PrepareTerminalFrame(TerminalFrame& frame, int columns, int rows, bool graphics,
                          PictureKind kind);

// Where the picture goes: in terminal cells, each cell two pixels high.
struct PictureArea {
    int left, top, columns, rows;
};
PictureArea PictureAreaFor(int columns, int rows);
