// The graphics screen: opening and leaving it, the library's state, the
// view area and the errors.
#include "platform/video/graphics.h"

#include <cstring>

#include "platform/video/inner/graphics_state.h"

GraphicsState graphics;

namespace {

// The frame buffer goes with the machine's mapping; the inline pixel path
// must not keep writing into it.
void ForgetGraphicsScreen() {
    graphics.open = false;
    graphics.machine = nullptr;
    UpdatePixelPath();
}

void ResetDrawingState() {
    graphics.view = WholeScreen;
    graphics.clip = true;
    graphics.clipBox = WholeScreen;
    graphics.penX = graphics.penY = 0;
    graphics.drawColour = 15;
    graphics.fillColour = 15;
    graphics.fillPattern = 1;
    graphics.background = 0;
    graphics.font = DefaultFont;
    graphics.size = 1;
    graphics.alignH = 0;
    graphics.alignV = 2;
}

} // namespace

// The driver and the font are linked into every program, so registering
// them cannot fail.
int16_t RegisterGraphicsDriver() {
    return EgaDriver;
}

int16_t RegisterSmallFont() {
    return SmallFont;
}

void OpenGraphics(int16_t& driver, int16_t& mode) {
    if (!HaveMachine()) {
        graphics.error = GraphicsNotInitialised;
        return;
    }
    Machine& m = TheMachine();
    const bool ega = m.settings.adapter == Adapter::Ega;
    if (driver == DetectDriver) {
        if (!ega) {
            graphics.error = GraphicsNotDetected;
            return;
        }
        driver = EgaDriver;
        mode = EgaHighMode;
    } else if (driver != EgaDriver) {
        graphics.error = GraphicsInvalidDriver;
        return;
    } else if (!ega) {
        graphics.error = GraphicsNotDetected;
        return;
    } else if (mode != EgaHighMode) {
        graphics.error = GraphicsInvalidMode;
        return;
    }

    // Opening again while open keeps the text mode to go back to; on a fresh
    // machine its own text mode counts, not what this library remembers.
    const bool reopening = graphics.open && graphics.generation == MachineGeneration() &&
                           m.displayMode == EgaGraphicsMode;
    if (!reopening)
        graphics.textModeBefore = m.displayMode == EgaGraphicsMode ? m.startupMode : m.displayMode;
    // The mode set loses every text page, as on the adapter.
    BlankVideoRam(m);
    std::memset(m.frame, 0, sizeof m.frame);
    std::memcpy(m.palette, StandardPalette, sizeof StandardPalette);
    m.displayMode = EgaGraphicsMode;
    graphics.open = true;
    graphics.machine = &m;
    graphics.generation = MachineGeneration();
    CallWhenMachineGoes(ForgetGraphicsScreen);
    ResetDrawingState();
    UpdatePixelPath();
    graphics.error = GraphicsOk;
    Charge(cost.modeSet);
}

int16_t GraphicsError() {
    const int16_t e = graphics.error;
    graphics.error = GraphicsOk;
    return e;
}

void ReturnToTextMode() {
    if (!graphics.open) return;
    graphics.open = false;
    UpdatePixelPath();
    if (!HaveMachine() || &TheMachine() != graphics.machine) return;
    std::memcpy(graphics.machine->palette, StandardPalette, sizeof StandardPalette);
    SelectTextMode(graphics.textModeBefore);
    Charge(cost.modeSet);
}

void SetDrawColor(uint16_t n) {
    graphics.drawColour = ColourNumber(n);
}

uint16_t DrawColor() {
    return graphics.drawColour;
}

void SetViewArea(int16_t x1, int16_t y1, int16_t x2, int16_t y2, bool clip) {
    if (Screen() == nullptr) return;
    if (x1 < 0 || y1 < 0 || x2 >= GraphicsWidth || y2 >= GraphicsHeight || x1 > x2 || y1 > y2) {
        graphics.error = GraphicsFailed;
        return;
    }
    graphics.view = {x1, y1, x2, y2};
    graphics.clip = clip;
    graphics.clipBox = clip ? graphics.view : WholeScreen;
    UpdatePixelPath();
    MovePen(0, 0);
}
