// The palette and the background colour.
#include "platform/video/graphics.h"

#include <algorithm>
#include <cstring>

#include "platform/video/inner/graphics_state.h"

// Palette changes go straight into the machine's 16 palette entries; the background is entry 0
// plus a remembered colour number, which BackgroundColor returns.
void DefaultPalette(PaletteRecord& palette) {
    palette.count = 16;
    std::memcpy(palette.colours, StandardPalette, sizeof StandardPalette);
}

void SetPalette(const PaletteRecord& palette) {
    Machine* m = Screen();
    if (m == nullptr) return;
    const int count = std::min<int>(palette.count, 16);
    // A value of 128 or more leaves its entry alone; others keep six bits, so 65 is stored as 1.
    for (int i = 0; i < count; ++i)
        if (palette.colours[i] < 128) m->palette[i] = palette.colours[i] & 63;
    if (count > 0 && palette.colours[0] != 255) graphics.background = 0;
    Charge(cost.paletteEntry * count);
}

void SetBackgroundColor(uint16_t n) {
    Machine* m = Screen();
    if (m == nullptr || n > 15) return;
    graphics.background = n;
    // Copies entry n as it is now; later changes to entry n don't reach the background.
    m->palette[0] = n == 0 ? 0 : m->palette[n];
    Charge(cost.paletteEntry);
}

uint16_t BackgroundColor() {
    return graphics.background;
}
