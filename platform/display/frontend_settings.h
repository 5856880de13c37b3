// What the user asked of the front ends, read and checked once with every
// other setting before any front end opens; each front end takes its part
// when it opens.
#pragma once

#include <cstdint>
#include <string>

// How a graphics screen is drawn in the terminal: as pixels through a
// picture protocol, or as cells of block symbols, each cell split into 2
// (half blocks), 4 (quadrants) or 6 (sextants) parts of two colours. Where
// the terminal's charset has no block symbols, each cell is a blank in one
// colour (ColourCells), which no setting names: it is what symbols become there.
enum class PictureKind : uint8_t { HalfBlocks, Quadrants, Sextants, Sixel, Kitty, ColourCells };

// The colours a terminal is written in.
enum class ColourDepth : uint8_t { Ansi16, Ansi256, TrueColour };

// VPC_TERMINAL_GRAPHICS: auto (the terminal is asked), or one kind.
struct PictureChoice {
    bool automatic = true;
    PictureKind kind = PictureKind::Quadrants;
};

// VPC_TERMINAL_COLOURS: auto (the terminal is asked), or one depth.
struct ColourChoice {
    bool automatic = true;
    ColourDepth depth = ColourDepth::Ansi16;
};

// How the window's picture fills the window, always at the screen's 4:3:
//   Integer  the biggest whole multiple of 640x480 where there is room for
//            one (every pixel column as wide as the next), rows repeated
//   Fit      as big as fits, pixels repeated
//   Sharp    as big as fits, blown up by whole pixels and that smoothed
//            down to size: rows differ in height by one blended row at most
enum class WindowScale : uint8_t { Integer, Fit, Sharp };

// VPC_SCALE and VPC_VSYNC.
struct WindowSettings {
    WindowScale scale = WindowScale::Sharp;
    bool vsync = true;
};

struct FrontEndSettings {
    PictureChoice terminalGraphics;
    ColourChoice terminalColours;
    WindowSettings window;
    std::string windowTrace; // VPC_WINDOW_TRACE: a file for the window's figures, or empty
    std::string screenshot;  // VPC_SCREENSHOT: the headless run's last screen, or empty
    // VPC_SAVER_WINDOW: the X window a screen saver draws in; 0 the root.
    unsigned long saverWindow = 0;
};
