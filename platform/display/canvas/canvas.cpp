// The canvas front end: composing is the window's (the same 640x350 at the
// same blink and cursor phases), presenting is the page script's putImageData.
// Every entry point is called by the page's script between the program's turns.
#include "platform/display/canvas/canvas.h"

#include <emscripten.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/display/canvas/inner/keys.h"
#include "platform/display/inner/window_compose.h"
#include "platform/display/screenshot.h"
#include "platform/machine/keyboard.h"
#include "platform/machine/machine.h"
#include "platform/machine/pause_web.h"

namespace {

struct Canvas {
    bool started = false;
    bool drawnOnce = false;
    AdapterPhase lastPhase;
    std::unique_ptr<WindowScreen> screen = std::make_unique<WindowScreen>();
    std::vector<uint32_t> composed = std::vector<uint32_t>(GraphicsWidth * GraphicsHeight);
    // RGBA bytes as ImageData holds them.
    std::vector<uint32_t> rgba = std::vector<uint32_t>(GraphicsWidth * GraphicsHeight);
};

Canvas canvas;

// 0xRRGGBB to the bytes R, G, B, 255 in memory.
void ToImageData(const uint32_t* pixels, uint32_t* out) {
    for (int i = 0; i < GraphicsWidth * GraphicsHeight; ++i) {
        const uint32_t p = pixels[i];
        out[i] = 0xFF000000u | (p & 0xFF) << 16 | (p & 0xFF00) | (p >> 16 & 0xFF);
    }
}

bool OpenCanvas(const FrontEndSettings&, std::string&) {
    canvas.started = true;
    canvas.drawnOnce = false;
    return true;
}

void CloseCanvas() {
    canvas.started = false;
}

const FrontEnd canvasFrontEnd{"canvas",    OpenCanvas, nullptr, nullptr,
                              CloseCanvas, nullptr,    nullptr};

} // namespace

const FrontEnd& CanvasFrontEnd() {
    return canvasFrontEnd;
}

extern "C" {

// The picture for the frame at nowMs, as 640x350 RGBA; nullptr when it is
// the one drawn last (nothing changed, nor the blink or the cursor).
EMSCRIPTEN_KEEPALIVE const uint32_t* vpc_canvas_frame(double nowMs) {
    if (!canvas.started || !HaveMachine()) return nullptr;
    const bool changed = TakeWindowScreen(TheMachine(), *canvas.screen);
    const AdapterPhase phase =
        AdapterPhaseAt(static_cast<uint64_t>(nowMs * AdapterFramesPerSecond / 1000));
    const bool phaseShows =
        ScreenBlinks(*canvas.screen) && (phase.blinkingShown != canvas.lastPhase.blinkingShown ||
                                         phase.cursorShown != canvas.lastPhase.cursorShown);
    if (canvas.drawnOnce && !changed && !phaseShows) return nullptr;
    canvas.drawnOnce = true;
    canvas.lastPhase = phase;
    ComposeWindowScreen(*canvas.screen, phase, canvas.composed.data());
    ToImageData(canvas.composed.data(), canvas.rgba.data());
    return canvas.rgba.data();
}

// Milliseconds from nowMs to the next change of the blink or the cursor
// that the screen shows; -1 when it shows neither.
EMSCRIPTEN_KEEPALIVE double vpc_canvas_next_phase_ms(double nowMs) {
    if (!canvas.started || !ScreenBlinks(*canvas.screen)) return -1;
    // The cursor's phase turns every 8 adapter frames, the blink's every 16.
    constexpr double FramesPerTurn = 8;
    const double frames = nowMs * AdapterFramesPerSecond / 1000;
    const double next = (static_cast<uint64_t>(frames / FramesPerTurn) + 1) * FramesPerTurn;
    return next * 1000 / AdapterFramesPerSecond - nowMs;
}

// The F12 picture: the screen as the window's F12 writes it, 640x350 RGBA.
EMSCRIPTEN_KEEPALIVE const uint32_t* vpc_canvas_screenshot() {
    if (!HaveMachine()) return nullptr;
    const std::vector<uint32_t> pixels = RenderScreen(TheMachine());
    ToImageData(pixels.data(), canvas.rgba.data());
    canvas.drawnOnce = false; // the buffer is the frame's too
    return canvas.rgba.data();
}

// A key event: what the page does with it (CanvasKeyKind), the word pushed
// into the ring when it is one. modifiers: bits shift 1, ctrl 2, alt 4,
// AltGr 8, NumLock 16, CapsLock 32.
EMSCRIPTEN_KEEPALIVE int vpc_canvas_key(const char* code, const char* key, int modifiers) {
    const CanvasKey k = CanvasKeyOf(code, key,
                                    {.shift = (modifiers & 1) != 0,
                                     .ctrl = (modifiers & 2) != 0,
                                     .alt = (modifiers & 4) != 0,
                                     .altGraph = (modifiers & 8) != 0,
                                     .numLock = (modifiers & 16) != 0,
                                     .capsLock = (modifiers & 32) != 0});
    if (!HaveMachine()) return static_cast<int>(CanvasKeyKind::None);
    if (k.kind == CanvasKeyKind::Word) PushKey(k.word);
    if (k.kind == CanvasKeyKind::Break) RequestBreakAtNextTurn();
    return static_cast<int>(k.kind);
}

// The text screen shown now as 25 lines of 80 code page 437 characters, for
// the page's tests to wait on.
EMSCRIPTEN_KEEPALIVE const char* vpc_canvas_text() {
    static char text[ScreenRows * (ScreenColumns + 1) + 1];
    if (!HaveMachine()) return "";
    const uint8_t* page = VisibleTextPage(TheMachine());
    char* out = text;
    for (int row = 0; row < ScreenRows; ++row) {
        for (int column = 0; column < ScreenColumns; ++column)
            *out++ = static_cast<char>(page[(row * ScreenColumns + column) * 2]);
        *out++ = '\n';
    }
    *out = '\0';
    return text;
}

// Whether the program waits in ReadKey with no key left in the ring: what
// the page's tests wait for before they type, as the native drivers do.
EMSCRIPTEN_KEEPALIVE int vpc_canvas_reading() {
    return HaveMachine() && ProgramReadingKeys();
}

// Whether the screen is in graphics mode.
EMSCRIPTEN_KEEPALIVE int vpc_canvas_graphics() {
    return HaveMachine() && TheMachine().displayMode == EgaGraphicsMode;
}

// How often the machine has rung the bell so far.
EMSCRIPTEN_KEEPALIVE uint32_t vpc_canvas_bells() {
    return HaveMachine() ? TheMachine().bellCount.load() : 0;
}

} // extern "C"
