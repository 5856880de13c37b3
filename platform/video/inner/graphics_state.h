// The graphics library's state and the pieces its parts share: the
// screen it drew on, the view and clip box, the pen, colours and font, and
// what each operation costs on the machine's clock. Inner to the video layer.
#pragma once

#include <algorithm>
#include <cstdint>

#include "platform/base/adapter_look.h"
#include "platform/machine/governor.h"
#include "platform/machine/machine.h"
#include "platform/video/console.h"
#include "platform/video/graphics.h"

// What the operations cost on a period EGA PC drawing through its graphics
// library, in nanoseconds of the machine's virtual clock. A single pixel goes
// through the whole library call and a read-modify-write of four planes; a
// line pays its set-up once and then a few instructions a pixel; fills and
// image copies move eight pixels with every byte the adapter takes.
struct GraphicsCosts {
    uint64_t modeSet;
    uint64_t pixel;
    uint64_t lineSetUp;
    uint64_t linePixel;
    uint64_t fillSetUp;
    uint64_t fillPixel;
    uint64_t imageSetUp;
    uint64_t imagePixel;
    uint64_t paletteEntry;
    uint64_t bitmapCharacter;
};

inline constexpr GraphicsCosts cost = {
    .modeSet = 30'000'000,
    .pixel = 7'000,
    .lineSetUp = 35'000,
    .linePixel = 2'000,
    .fillSetUp = 20'000,
    .fillPixel = 60,
    .imageSetUp = 20'000,
    .imagePixel = 200,
    .paletteEntry = 10'000,
    .bitmapCharacter = 40'000,
};

// Charges are gathered and handed to the governor a millisecond at a time,
// so that a pixel costs an add and a compare.
inline constexpr uint64_t ChargeBatch = 1'000'000;

struct Box {
    int left, top, right, bottom; // screen coordinates, inclusive
};

inline constexpr Box WholeScreen = {0, 0, GraphicsWidth - 1, GraphicsHeight - 1};

// Everything the graphics library of this program remembers.
struct GraphicsState {
    bool open = false;
    Machine* machine = nullptr; // the machine the screen was opened on
    uint32_t generation = 0;    // and which of this process's machines that was
    uint8_t textModeBefore = ColourTextMode;

    Box view = WholeScreen; // coordinates count from its top left
    bool clip = true;
    Box clipBox = WholeScreen; // what drawing is held to: the view area, or the screen
    int16_t penX = 0, penY = 0;

    uint8_t drawColour = 15;
    uint8_t fillColour = 15;
    uint16_t fillPattern = 1;
    uint16_t background = 0;

    int16_t font = DefaultFont;
    int16_t size = 1;
    int16_t alignH = 0, alignV = 2;

    int16_t error = GraphicsOk;
    uint64_t pendingCost = 0;
};

extern GraphicsState graphics;

inline void Charge(uint64_t nanoseconds) {
    graphics.pendingCost += nanoseconds;
    if (graphics.pendingCost >= ChargeBatch) {
        ChargeTime(graphics.pendingCost);
        graphics.pendingCost = 0;
    }
}

inline uint8_t ColourNumber(uint16_t n) {
    return static_cast<uint8_t>(n & 15);
}

inline bool Inside(const Box& b, int x, int y) {
    return x >= b.left && x <= b.right && y >= b.top && y <= b.bottom;
}

// Screen coordinates of a view-relative point; wide enough that no 16-bit
// coordinate wraps back onto the screen.
inline int ScreenX(int16_t x) {
    return graphics.view.left + x;
}
inline int ScreenY(int16_t y) {
    return graphics.view.top + y;
}

inline Box Normalised(int x1, int y1, int x2, int y2) {
    return {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
}

// Follows the open screen, the view and the clip box into PlotPixel's path.
void UpdatePixelPath();
// The machine whose graphics screen is open, or nullptr (and the error set).
// A test may have replaced the machine since the screen was opened.
// Inline: every drawing call asks it first.
inline Machine* Screen() {
    if (graphics.open && HaveMachine() && graphics.generation == MachineGeneration())
        return graphics.machine;
    graphics.open = false;
    graphics.error = GraphicsNotInitialised;
    UpdatePixelPath();
    return nullptr;
}

// A line in screen coordinates (graphics_lines.cpp); the pixels drawn.
int RasterLine(Machine& m, int x1, int y1, int x2, int y2, uint8_t colour);
