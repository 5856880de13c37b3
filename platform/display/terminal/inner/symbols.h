// A graphics screen drawn with block symbols: each cell split into parts
// (2 half blocks, 4 quadrants or 6 sextants), each part one of the cell's
// two colours; or, where the charset has no symbols, each cell one colour. Pure functions of the
// picture and the frame's size.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/display/terminal/inner/caps.h"
#include "platform/display/terminal/inner/output.h"
#include "platform/machine/machine.h"

// The picture brought to width x height pixels, colour numbers 0..15.
// Pictures here are lines one pixel wide on colour 0: sampling or averaging
// a block would lose them, so the most frequent colour other than the
// background wins. Growing repeats pixels. Numbers up to ShownColourCount
// (text drawn into the picture) are kept.
struct ScaledPicture {
    int width = 0, height = 0;
    std::vector<uint8_t> numbers; // width * height, row by row
    uint8_t At(int x, int y) const { return numbers[static_cast<std::size_t>(y) * width + x]; }
};
void ScalePicture(const uint8_t (&pixels)[GraphicsHeight][GraphicsWidth], int width, int height,
                  ScaledPicture& out);

// The parts of a cell for a kind of symbols, across and down.
struct CellParts {
    int across, down;
};
CellParts CellPartsOf(PictureKind symbols);

// The most cells a picture of these symbols can use: beyond that a part
// would be smaller than a pixel and adds no detail, so a bigger terminal
// shows the picture at this size in its middle.
struct CellCount {
    int columns, rows;
};
CellCount SymbolPictureLimit(PictureKind symbols);

// The symbol showing the parts set in mask (bit i: part i, row by row, left first).
char32_t SymbolOfMask(PictureKind symbols, unsigned mask);

// Fills a frame already sized (ClearTerminalFrame) with the picture in the
// middle, keeping the screen's 4:3 shape. The cells of text drawn into the
// picture (text, when given) show as their characters in their text
// colours, on the terminal row through the middle of their text row.
void ComposeSymbolScreen(const uint8_t (&pixels)[GraphicsHeight][GraphicsWidth],
                         const uint8_t (&palette)[16], ColourDepth depth, PictureKind symbols,
                         TerminalFrame& frame, const GraphicsText* text = nullptr);
