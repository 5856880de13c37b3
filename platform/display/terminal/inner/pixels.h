// A graphics screen sent as pixels: sixel (a DEC graphics stream, redrawn
// by bands of changed cell rows) or the kitty graphics protocol (a
// compressed image replaced in place). The picture covers, at the screen's
// 4:3 shape, the cells the 80 x 25 text screen would cover.
#pragma once

#include <cstdint>
#include <string>

#include "platform/display/screenshot.h"
#include "platform/display/terminal/inner/caps.h"
#include "platform/display/terminal/inner/symbols.h"
#include "platform/machine/machine.h"

// The size of a cell in pixels when the terminal does not say.
constexpr int AssumedCellWidth = 8;
constexpr int AssumedCellHeight = 16;
// Cells bigger than this are taken as this big: the picture's cost stays
// bounded whatever a terminal claims.
constexpr int LargestCellWidth = 40;
constexpr int LargestCellHeight = 80;

// Where the picture goes and how big it is.
struct PixelLayout {
    int cellWidth = 0, cellHeight = 0; // pixels per cell
    int left = 0, top = 0;             // the picture's first cell, 0-based
    int columns = 0, rows = 0;         // the cells it covers
    int width = 0, height = 0;         // its size in pixels
    bool operator==(const PixelLayout&) const = default;
};
// For a terminal of that size; cell sizes of 0 are not known. A sixel
// picture leaves the last row free: a terminal moves the cursor to the line
// below a picture, and a picture on the last row would scroll the screen.
PixelLayout PixelLayoutFor(PictureKind kind, int columns, int rows, int cellWidth, int cellHeight);

// What the terminal shows of a picture sent as pixels.
struct PixelScreen {
    bool valid = false; // false: the next picture is sent whole
    PixelLayout layout;
    ScaledPicture shown;
    uint8_t palette[16] = {};
};

// The image number used for the kitty protocol: one image, replaced in place.
constexpr int KittyImageId = 7;

// Appends to out what brings the terminal from the picture it shows to this
// one (nothing when it already shows it); kind is Sixel or Kitty. The text
// drawn into the picture (text, when given) shows in the text colours.
void WritePixelChanges(PixelScreen& screen, PictureKind kind,
                       const uint8_t (&pixels)[GraphicsHeight][GraphicsWidth],
                       const uint8_t (&palette)[16], const PixelLayout& layout, std::string& out,
                       const GraphicsText* text = nullptr);

// The sequence that takes a picture off the screen, for when text or
// symbols take its place; empty where clearing the screen is enough.
std::string PixelPictureRemoval(PictureKind kind);

// The encoders themselves, for a picture already at its size: sixel rows
// from y0 to y1 (exclusive), drawn over what is there; and one kitty image.
// colours: the RGB of every colour number (ShownColours).
void AppendSixel(const ScaledPicture& picture, const uint32_t (&colours)[ShownColourCount], int y0,
                 int y1, std::string& out);
void AppendKittyImage(const ScaledPicture& picture, const uint32_t (&colours)[ShownColourCount],
                      std::string& out);
