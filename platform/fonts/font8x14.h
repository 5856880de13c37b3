// The PC's 8x14 character generator: code page 437 as the EGA draws its
// 80x25 text screen, 14 rows of 8 pixels per character, row 0 at the top,
// bit 7 the leftmost pixel. Text mode is 640x350 pixels with it, the same
// size as the graphics screen. The table is generated at build time from
// the system's console fonts.
#pragma once

#include <cstdint>

constexpr int Font8x14Rows = 14;

extern const uint8_t Font8x14[256][Font8x14Rows];
