// The canvas front end: composing is the window's (the same 640x350 at the
// same blink and cursor phases), presenting is the page script's putImageData.
// Every entry point is called by the page's script between the program's turns.
#include "platform/display/canvas/canvas.h"

#include <emscripten.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/display/canvas/inner/keys.h"
#include "platform/display/inner/recording_looks.h"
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

// F11's recording in the page: the native recorder's looks, budget and
// encoder, stepped by the page's timer instead of a thread, into memory
// the page hands to the browser as a download.
struct PageRecording {
    RecordingLooks looks;
    bool on = false;
    double startMs = 0;
    std::vector<uint8_t> finished; // the last recording's file, until the page took it
};

PageRecording recording;

void FinishPageRecording(int64_t endMs) {
    EndGifStream(recording.looks.gif, endMs);
    recording.finished = std::move(recording.looks.gif.memory);
    recording.looks.gif = GifRecording{};
    recording.on = false;
}

// The PNG filter of one row a PNG encoder's heuristic picks: the one whose
// bytes, taken as signed, sum smallest (libpng's default for pictures).
void FilterRow(const uint8_t* row, const uint8_t* above, size_t length, uint8_t* out) {
    constexpr int Bpp = 3;
    static std::vector<uint8_t> trial[5];
    uint64_t best = UINT64_MAX;
    int bestType = 0;
    for (int type = 0; type < 5; ++type) {
        std::vector<uint8_t>& t = trial[type];
        t.resize(length);
        uint64_t sum = 0;
        for (size_t i = 0; i < length; ++i) {
            const int a = i >= Bpp ? row[i - Bpp] : 0, b = above ? above[i] : 0,
                      c = above && i >= Bpp ? above[i - Bpp] : 0;
            int predicted = 0;
            if (type == 1) predicted = a;
            if (type == 2) predicted = b;
            if (type == 3) predicted = (a + b) / 2;
            if (type == 4) {
                const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b),
                          pc = std::abs(p - c);
                predicted = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
            }
            t[i] = static_cast<uint8_t>(row[i] - predicted);
            sum += t[i] < 128 ? t[i] : 256 - t[i];
        }
        if (sum < best) {
            best = sum;
            bestType = type;
        }
    }
    out[0] = static_cast<uint8_t>(bestType);
    std::memcpy(out + 1, trial[bestType].data(), length);
}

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

// F12's picture as a PNG holds it, for the page to compress and wrap: RGB
// rows of 640 at the machine's screenshot aspect, as the window's F12
// writes them, each behind its filter byte. The rows' count is
// vpc_canvas_screenshot_height.
EMSCRIPTEN_KEEPALIVE const uint8_t* vpc_canvas_screenshot_rows() {
    static std::vector<uint8_t> rows;
    if (!HaveMachine()) return nullptr;
    const std::vector<uint8_t> rgb = ScreenRgb(TheMachine());
    const int height = PictureHeight(TheMachine().settings.screenshotAspect);
    const size_t length = static_cast<size_t>(GraphicsWidth) * 3;
    rows.resize((length + 1) * height);
    for (int y = 0; y < height; ++y)
        FilterRow(&rgb[length * y], y > 0 ? &rgb[length * (y - 1)] : nullptr, length,
                  &rows[(length + 1) * y]);
    return rows.data();
}

EMSCRIPTEN_KEEPALIVE int vpc_canvas_screenshot_height() {
    return HaveMachine() ? PictureHeight(TheMachine().settings.screenshotAspect) : 0;
}

// F11 in the page: starts a recording at nowMs (the page's clock); 0 when
// one is being made already or there is no machine.
EMSCRIPTEN_KEEPALIVE int vpc_canvas_record_start(double nowMs) {
    if (!HaveMachine() || recording.on) return 0;
    const MachineSettings& settings = TheMachine().settings;
    recording.finished.clear();
    BeginMemoryRecording(recording.looks.gif, GraphicsWidth, PictureHeight(settings.recordAspect));
    StartLooks(recording.looks, settings);
    recording.on = true;
    recording.startMs = nowMs;
    return 1;
}

// The recording's turn at nowMs: the look that is due, if any. Gives the
// milliseconds until the next turn is wanted, -1 when nothing is being
// recorded, and -2 when the recording just reached its length and is
// complete (vpc_canvas_record_file has it).
EMSCRIPTEN_KEEPALIVE double vpc_canvas_record_turn(double nowMs) {
    if (!recording.on) return -1;
    RecordingLooks& looks = recording.looks;
    const int64_t now = static_cast<int64_t>(nowMs - recording.startMs);
    const int64_t due = std::min(looks.lookAt, looks.lengthMs);
    if (due > now) return static_cast<double>(due - now);
    if (due >= looks.lengthMs) {
        FinishPageRecording(looks.lengthMs);
        return -2;
    }
    LookNow(looks);
    PlanNextLook(looks, now);
    return static_cast<double>(std::max<int64_t>(std::min(looks.lookAt, looks.lengthMs) - now, 1));
}

// Ends the recording at nowMs, the screen as it is then its last frame;
// 0 when none was being made.
EMSCRIPTEN_KEEPALIVE int vpc_canvas_record_stop(double nowMs) {
    if (!recording.on) return 0;
    const int64_t now = static_cast<int64_t>(nowMs - recording.startMs);
    FinishPageRecording(LastLook(recording.looks, now));
    return 1;
}

EMSCRIPTEN_KEEPALIVE int vpc_canvas_recording() {
    return recording.on ? 1 : 0;
}

// The completed recording's GIF file and its size, until the next start
// or vpc_canvas_record_forget.
EMSCRIPTEN_KEEPALIVE const uint8_t* vpc_canvas_record_file() {
    return recording.finished.data();
}
EMSCRIPTEN_KEEPALIVE uint32_t vpc_canvas_record_size() {
    return static_cast<uint32_t>(recording.finished.size());
}
EMSCRIPTEN_KEEPALIVE void vpc_canvas_record_forget() {
    recording.finished = {};
}
EMSCRIPTEN_KEEPALIVE double vpc_canvas_record_minutes() {
    return HaveMachine() ? TheMachine().settings.recordMinutes : 0;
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
