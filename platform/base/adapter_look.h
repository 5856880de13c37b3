// How the adapter shows what the machine holds: the EGA's standard palette,
// its 64 hardware colours as light, and the monochrome adapter's few looks.
// Machine reset, the graphics surface, screenshots and every front end take
// their colours from here, so they can never disagree.
#pragma once

#include <cstdint>

// The hardware colour behind each of the 16 colour numbers after a mode set.
inline constexpr uint8_t StandardPalette[16] = {0,  1,  2,  3,  4,  5,  20, 7,
                                                56, 57, 58, 59, 60, 61, 62, 63};

// The 24-bit colour an EGA shows for a hardware colour 0..63: bits 0 to 2
// blue, green, red at two thirds, bits 3 to 5 the same at one third.
constexpr uint32_t HardwareColourRgb(uint8_t hardwareColour) {
    const uint8_t c = hardwareColour & 63;
    auto level = [c](int strong, int weak) -> uint32_t {
        return ((c >> strong) & 1) * 0xAAu + ((c >> weak) & 1) * 0x55u;
    };
    return level(2, 5) << 16 | level(1, 4) << 8 | level(0, 3);
}

// The colour number a text attribute's colour shows as: 0..15 foreground, 0..7 background.
constexpr uint32_t TextColourRgb(uint8_t colour) {
    return HardwareColourRgb(StandardPalette[colour & 15]);
}

// How far apart two 0xRRGGBB colours look: the squared distance in RGB.
constexpr int ColourDistance(uint32_t a, uint32_t b) {
    int sum = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
        sum += d * d;
    }
    return sum;
}

// The monochrome adapter knows only dark, normal, bright, reverse,
// underlined and hidden; its looks as text colour numbers (0, 7 or 15).
struct MonoLook {
    uint8_t ink;
    uint8_t paper;
    bool underline;
};
constexpr MonoLook MonoLookOfAttribute(uint8_t attribute) {
    const uint8_t fore = attribute & 7, back = (attribute >> 4) & 7;
    if (fore == 0 && back == 7) return {0, 7, false}; // reverse
    if (fore == 0) return {0, 0, false};              // hidden
    return {static_cast<uint8_t>((attribute & 8) ? 15 : 7), 0, fore == 1};
}
