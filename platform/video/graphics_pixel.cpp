// PlotPixel's path: the inline fast path follows the screen, the view and
// the clip box, and this is its slow way, which pays the clock.
#include "platform/video/graphics.h"

#include "platform/video/inner/graphics_state.h"

PixelPath ThePixelPath;

namespace {

// How many pixels the inline path plots between charges to the clock.
constexpr uint32_t PixelsPerCharge = 128;

} // namespace

void UpdatePixelPath() {
    PixelPath& p = ThePixelPath;
    if (!graphics.open || graphics.machine == nullptr) {
        p = PixelPath{};
        return;
    }
    p.origin = reinterpret_cast<FramePixel*>(
        &graphics.machine->frame[graphics.view.top][graphics.view.left]);
    // Every part fits 16 bits: the boxes lie on the screen.
    const int left = graphics.clipBox.left - graphics.view.left;
    const int top = graphics.clipBox.top - graphics.view.top;
    const int width = graphics.clipBox.right - graphics.clipBox.left;
    const int height = graphics.clipBox.bottom - graphics.clipBox.top;
    const bool whole = graphics.view.left == 0 && graphics.view.top == 0 &&
                       graphics.view.right == WholeScreen.right &&
                       graphics.view.bottom == WholeScreen.bottom && left == 0 && top == 0 &&
                       width == WholeScreen.right && height == WholeScreen.bottom;
    p.wholeScreen = whole && !GovernorPaces() ? p.origin : nullptr;
    p.clip = static_cast<uint64_t>(static_cast<uint16_t>(left)) |
             static_cast<uint64_t>(static_cast<uint16_t>(top)) << 16 |
             static_cast<uint64_t>(static_cast<uint16_t>(width)) << 32 |
             static_cast<uint64_t>(static_cast<uint16_t>(height)) << 48;
}

void PlotPixelFully(int16_t x, int16_t y, uint16_t n) {
    Machine* m = Screen();
    if (m == nullptr) return;
    // The clock is paid a batch of pixels ahead; the inline path counts
    // them off until the next batch is due. Unpaced, it never comes back.
    if (GovernorPaces()) {
        Charge(cost.pixel * PixelsPerCharge);
        ThePixelPath.pixelsUntilCharge = PixelsPerCharge - 1;
    } else {
        ThePixelPath.pixelsUntilCharge = UnpacedPixels;
    }
    const int sx = ScreenX(x), sy = ScreenY(y);
    if (Inside(graphics.clipBox, sx, sy)) m->frame[sy][sx] = ColourNumber(n);
}
