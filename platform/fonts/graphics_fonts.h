// The graphics surface's own fonts, generated at build time: font 0, the
// 8x8 code page 437 bitmap font, and font 2, the small stroked font.
#pragma once

#include <cstdint>

// Row 0 at the top, bit 7 the leftmost pixel.
extern const uint8_t Font8x8[256][8];

// A stroked glyph for the printable ASCII characters 32..126, on the
// Hershey grid: y grows downwards, capitals stand from -12 to the baseline
// at 9, and the glyph advances by right - left.
struct StrokeGlyph {
    int8_t left;
    int8_t right;
    uint16_t first; // first point in StrokePoints
    uint16_t count; // points; a point of StrokePenUp lifts the pen
};

constexpr int8_t StrokePenUp = -128;
constexpr int StrokeCapitalTop = -12;
constexpr int StrokeBaseline = 9;

// Pairs of x, y.
extern const int8_t StrokePoints[];
extern const StrokeGlyph StrokeGlyphs[95];
