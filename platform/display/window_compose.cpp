/*
 * Copies what the machine shows, works out which blinking parts are visible, paints the result as
 * pixels and computes where those pixels lie in the window. A caller keeps one WindowScreen
 * between looks: TakeWindowScreen refreshes it and reports a change, and the text, blink and
 * compose functions read only that copy. The viewport from ViewportFor then feeds SharpPrescaleFor
 * and WindowBandFor, which must be given the same one for their rows to agree. Nothing here calls
 * SDL or keeps state between calls.
 */
#include "platform/display/inner/window_compose.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <numeric>
#include <string_view>

#include "platform/base/adapter_look.h"
#include "platform/base/codepage437.h"
#include "platform/display/screenshot.h"
#include "platform/fonts/font8x14.h"

// Both phases begin shown at frame 0 and turn only at multiples of 8, which RunWindow relies on
// when it times its quiet looks. Frame 20 hides blinking characters (20/16 is 1, odd) but shows
// the cursor (20/8 is 2, even).
AdapterPhase AdapterPhaseAt(uint64_t frameNumber) {
    return {(frameNumber / 16) % 2 == 0, (frameNumber / 8) % 2 == 0};
}

// Only the fields of the current mode are refreshed, so those of the other mode go stale. A mode
// switch therefore counts as a change by itself and forces a full copy.
bool TakeWindowScreen(const Machine& m, WindowScreen& s) {
    bool changed = s.displayMode != m.displayMode;
    s.displayMode = m.displayMode;
    if (m.displayMode == EgaGraphicsMode) {
        if (changed || std::memcmp(s.frame, m.frame, sizeof s.frame) != 0 ||
            std::memcmp(s.palette, m.palette, sizeof s.palette) != 0 ||
            std::memcmp(&s.text, &m.graphicsText, sizeof s.text) != 0) {
            std::memcpy(s.frame, m.frame, sizeof s.frame);
            std::memcpy(s.palette, m.palette, sizeof s.palette);
            std::memcpy(&s.text, &m.graphicsText, sizeof s.text);
            changed = true;
        }
        return changed;
    }
    // A page number past the last wraps round instead of reading beyond the per-page cursor
    // arrays.
    const int page = m.activePage % TextPages;
    const uint8_t* cells = VisibleTextPage(m);
    if (changed || s.cursorColumn != m.cursorColumn[page] || s.cursorRow != m.cursorRow[page] ||
        s.cursorShape != m.cursorShape || std::memcmp(s.cells, cells, sizeof s.cells) != 0) {
        std::memcpy(s.cells, cells, sizeof s.cells);
        s.cursorColumn = m.cursorColumn[page];
        s.cursorRow = m.cursorRow[page];
        s.cursorShape = m.cursorShape;
        changed = true;
    }
    return changed;
}

namespace {

// The cursor's scan lines within a cell of 14; false when the shape hides it.
// Bit 5 of the start line is the BIOS's "no cursor"; a start below the end
// shows nothing on this adapter either.
bool CursorLines(uint16_t shape, int& first, int& last) {
    const int start = shape >> 8, end = shape & 0xFF;
    if (start & 0x20) return false;
    first = start & 0x1F;
    last = std::min(end & 0x1F, Font8x14Rows - 1);
    return first <= last;
}

// This also guards the indexing in ComposeWindowScreen: a program can park its cursor outside the
// screen, where there is no cell to read or paint.
bool CursorOnScreen(const WindowScreen& s) {
    int first, last;
    return s.cursorColumn >= 0 && s.cursorColumn < ScreenColumns && s.cursorRow >= 0 &&
           s.cursorRow < ScreenRows && CursorLines(s.cursorShape, first, last);
}

} // namespace

std::string WindowScreenText(const WindowScreen& screen) {
    if (screen.displayMode == EgaGraphicsMode) return "";
    const auto blank = [](char c) { return c == '\0' || c == ' ' || c == '\xFF'; };
    std::string text, blankRows;
    for (int row = 0; row < ScreenRows; ++row) {
        std::string line(ScreenColumns, ' ');
        for (int column = 0; column < ScreenColumns; ++column)
            line[column] = static_cast<char>(screen.cells[(row * ScreenColumns + column) * 2]);
        while (!line.empty() && blank(line.back()))
            line.pop_back();
        // Blank rows are held back until a later row has text, so gaps between lines survive and
        // the empty foot of the screen does not.
        if (line.empty()) {
            blankRows += '\n';
            continue;
        }
        text += blankRows + Cp437ToUtf8(line) + '\n';
        blankRows.clear();
    }
    return text;
}

// Graphics screens ignore the phase when composed, so they never blink. In text modes the odd
// bytes are attributes, whose bit 7 asks for blinking.
bool ScreenBlinks(const WindowScreen& s) {
    if (s.displayMode == EgaGraphicsMode) return false;
    if (CursorOnScreen(s)) return true;
    for (int i = 1; i < ScreenColumns * ScreenRows * 2; i += 2)
        if (s.cells[i] & 0x80) return true;
    return false;
}

void ComposeWindowScreen(const WindowScreen& s, AdapterPhase phase, uint32_t* pixels) {
    if (s.displayMode == EgaGraphicsMode) {
        RenderGraphicsScreen(s.frame, s.palette, pixels, &s.text);
        return;
    }
    const bool mono = s.displayMode == MonoTextMode;
    RenderTextScreen(s.cells, mono, phase.blinkingShown, pixels);
    if (!phase.cursorShown || !CursorOnScreen(s)) return;
    // The cursor takes the colour of the character under it, as the adapter draws it.
    const uint8_t attribute = s.cells[(s.cursorRow * ScreenColumns + s.cursorColumn) * 2 + 1];
    const uint32_t ink =
        TextColourRgb(mono ? MonoLookOfAttribute(attribute).ink : (attribute & 15));
    int first = 0, last = 0;
    CursorLines(s.cursorShape, first, last);
    for (int line = first; line <= last; ++line) {
        uint32_t* out =
            &pixels[(s.cursorRow * Font8x14Rows + line) * GraphicsWidth + s.cursorColumn * 8];
        std::fill(out, out + 8, ink);
    }
}

// A 1400x1000 window gets 1280x960 at (60, 20) with integer scaling, and 1333x999 at (33, 0) with
// fit. Below 640x480 integer scaling falls back to fit.
WindowViewport ViewportFor(int width, int height, WindowScale scale) {
    constexpr int BaseWidth = GraphicsWidth, BaseHeight = GraphicsWidth * 3 / 4;
    int w = 0, h = 0;
    const int whole = std::min(width / BaseWidth, height / BaseHeight);
    if (scale == WindowScale::Integer && whole >= 1) {
        w = BaseWidth * whole;
        h = BaseHeight * whole;
    } else {
        w = std::min(width, height * 4 / 3);
        h = w * 3 / 4;
    }
    w = std::max(w, 1);
    h = std::max(h, 1);
    return {(width - w) / 2, (height - h) / 2, w, h};
}

// Each axis is rounded up on its own, so the step from here to the window never enlarges: 1280x960
// gives 1280x1050.
WindowSize SharpPrescaleFor(const WindowViewport& v) {
    return {GraphicsWidth * std::max(1, (v.width + GraphicsWidth - 1) / GraphicsWidth),
            GraphicsHeight * std::max(1, (v.height + GraphicsHeight - 1) / GraphicsHeight)};
}

namespace {

// Source rows per block and window rows per block for a scaling step of
// from rows to to rows, or false when a block's start would not fall on
// the scaler's own positions: SDL steps through the source in 16.16 fixed
// point, exact only where the ratio's step is, or for a whole blow-up.
bool BlocksOf(int from, int to, bool wholeBlowUpExact, int& fromRows, int& toRows) {
    // From 1050 to 960 rows the step is exact and the blocks are 35 and 32 rows. From 350 to 1050
    // it is not, but the whole factor 3 passes where wholeBlowUpExact allows it. The 64-bit cast
    // keeps the shift from overflowing.
    if (from <= 0 || to <= 0) return false;
    const bool exactStep = (static_cast<int64_t>(from) << 16) % to == 0;
    if (!exactStep && !(wholeBlowUpExact && to % from == 0)) return false;
    const int g = std::gcd(from, to);
    fromRows = from / g;
    toRows = to / g;
    return true;
}

int CeilDiv(int a, int b) {
    return (a + b - 1) / b;
}

} // namespace

// Widens the changed rows first to last, both inclusive, to whole scaling blocks, so a partial
// redraw samples as a full one does. The ends in band are exclusive, and its window rows count
// from the viewport's top. On false band is left untouched.
bool WindowBandFor(const WindowViewport& v, bool sharpStep, const WindowSize& sharp, int first,
                   int last, WindowBand& band) {
    if (first < 0 || last >= GraphicsHeight || first > last) return false;
    int fromRows = 0, toRows = 0;
    if (!sharpStep) {
        if (!BlocksOf(GraphicsHeight, v.height, true, fromRows, toRows)) return false;
        const int b0 = first / fromRows, b1 = CeilDiv(last + 1, fromRows);
        band = {b0 * fromRows, b1 * fromRows, 0, 0, b0 * toRows, b1 * toRows};
        return true;
    }
    if (sharp.height % GraphicsHeight != 0) return false;
    const int whole = sharp.height / GraphicsHeight;
    if (!BlocksOf(sharp.height, v.height, false, fromRows, toRows)) return false;
    // With 1050 sharp rows in a 960-row viewport, rows 14 to 27 become blocks 1 to 3: sharp rows
    // 35 to 105, screen rows 11 to 35, window rows 32 to 96.
    const int b0 = first * whole / fromRows, b1 = CeilDiv((last + 1) * whole, fromRows);
    band.sharpFirst = b0 * fromRows;
    band.sharpEnd = b1 * fromRows;
    band.screenFirst = band.sharpFirst / whole;
    band.screenEnd = CeilDiv(band.sharpEnd, whole);
    band.windowFirst = b0 * toRows;
    band.windowEnd = b1 * toRows;
    return true;
}

// On 1920x1080 this gives 1280x960. A frame of 130 rows leaves 950, too few for twice 480, so the
// answer drops to 640x480.
WindowSize FirstWindowSize(int desktopWidth, int desktopHeight, int frameHeight) {
    constexpr int BaseWidth = GraphicsWidth, BaseHeight = GraphicsWidth * 3 / 4;
    const int roomWidth = std::max(desktopWidth, 4);
    const int roomHeight = std::max(desktopHeight - std::max(frameHeight, 0), 3);
    const int whole = std::min(roomWidth / BaseWidth, roomHeight / BaseHeight);
    if (whole >= 1) return {BaseWidth * whole, BaseHeight * whole};
    const WindowViewport fit = ViewportFor(roomWidth, roomHeight, WindowScale::Fit);
    return {fit.width, fit.height};
}

bool IsSoftwareRasteriser(const char* glRenderer) {
    if (glRenderer == nullptr) return false;
    std::string name = glRenderer;
    for (char& c : name)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Mesa's CPU drivers, and the names older GL stacks gave theirs.
    for (const char* cpu : {"llvmpipe", "softpipe", "swrast", "software rasterizer", "lavapipe"})
        if (name.find(cpu) != std::string::npos) return true;
    return false;
}
