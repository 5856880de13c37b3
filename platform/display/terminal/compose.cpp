/*
 * Turns the machine's screen into a TerminalFrame of glyphs and colours for a terminal of a given
 * size and colour depth. PrepareTerminalFrame comes first, as it clears the frame and picks its
 * size limit; then one of the Compose functions fills it with the text page, the picture or the
 * too-small message. Text colours pass through the standard palette to hardware colours, and from
 * there to RGB or to the nearest entry the terminal has. The text page is centred without a size
 * check, so TerminalFitsTextScreen has to hold before it is composed.
 */
#include "platform/display/terminal/inner/compose.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "platform/base/adapter_look.h"
#include "platform/base/codepage437.h"
#include "platform/display/terminal/inner/symbols.h"

namespace {

// The adapter keeps blue in bit 0 and red in bit 2, ANSI the other way round, so those bits swap:
// 1 becomes 4 and 3 becomes 6. Bit 3, brightness, stays.
constexpr uint8_t ansiOfText[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};

// The text colour that looks most like a hardware colour. The 16 ANSI
// colours are the text colours, so this is also the nearest ANSI colour.
uint8_t NearestTextColour(uint8_t hardwareColour) {
    const uint32_t rgb = HardwareColourRgb(hardwareColour);
    uint8_t best = 0;
    int bestDistance = 1 << 30;
    for (uint8_t i = 0; i < 16; ++i) {
        const int d = ColourDistance(rgb, TextColourRgb(i));
        // The strict comparison gives a tie to the lower colour number.
        if (d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return best;
}

// The monochrome adapter knows only normal, bright, reverse, underlined and
// invisible; colours do not exist there.
TerminalCell MonochromeCell(uint8_t attribute, ColourDepth depth) {
    // The glyph is left for ComposeTextScreen to set.
    TerminalCell cell;
    const MonoLook look = MonoLookOfAttribute(attribute);
    cell.blink = (attribute & 0x80) != 0;
    cell.foreground = TerminalColourOfText(look.ink, depth);
    cell.background = TerminalColourOfText(look.paper, depth);
    cell.underline = look.underline;
    return cell;
}

} // namespace

uint8_t AnsiOfTextColour(uint8_t colour) {
    return ansiOfText[colour & 15];
}

// Returns 16 to 255. Entries 0 to 15 aren't considered, since terminals let users redefine them.
uint8_t Nearest256Colour(uint32_t rgb) {
    // The cube's six levels and the ramp's 24 greys, as xterm defines them
    // and the other 256-colour terminals copied.
    constexpr int cubeLevels[6] = {0, 95, 135, 175, 215, 255};
    uint8_t best = 16;
    int bestDistance = 1 << 30;
    auto consider = [&](int index, uint32_t candidate) {
        const int d = ColourDistance(rgb, candidate);
        if (d < bestDistance) {
            best = static_cast<uint8_t>(index);
            bestDistance = d;
        }
    };
    // i counts in base 6 with red as the highest digit: 131 is 3, 3, 5, which gives levels 175,
    // 175, 255 at index 147.
    for (int i = 0; i < 216; ++i)
        consider(16 + i, static_cast<uint32_t>(cubeLevels[i / 36] << 16 |
                                               cubeLevels[i / 6 % 6] << 8 | cubeLevels[i % 6]));
    // Greys run from 8 to 238 and come after the cube, so a cube colour at the same distance is
    // kept.
    for (int i = 0; i < 24; ++i) {
        const uint32_t grey = static_cast<uint32_t>(8 + 10 * i);
        consider(232 + i, grey << 16 | grey << 8 | grey);
    }
    return best;
}

// Sixteen-colour terminals have these very colours, so they need only the reordering and no search
// for the nearest.
TerminalColour TerminalColourOfText(uint8_t colour, ColourDepth depth) {
    if (depth == ColourDepth::Ansi16) return AnsiOfTextColour(colour);
    return TerminalColourOfHardware(StandardPalette[colour & 15], depth);
}

// What the result means depends on depth: a packed RGB value for TrueColour, otherwise a number in
// the terminal's palette.
TerminalColour TerminalColourOfHardware(uint8_t hardwareColour, ColourDepth depth) {
    // Six bits are a hardware colour, and the mask also keeps c inside the 64-entry tables.
    const uint8_t c = hardwareColour & 63;
    if (depth == ColourDepth::TrueColour) return HardwareColourRgb(c);
    // Built on the first call that needs it and kept, so the colour searches aren't repeated for
    // each cell.
    static const auto nearest = [] {
        struct Table {
            uint8_t ansi[64];
            uint8_t of256[64];
        } t{};
        for (uint8_t i = 0; i < 64; ++i) {
            t.ansi[i] = AnsiOfTextColour(NearestTextColour(i));
            t.of256[i] = Nearest256Colour(HardwareColourRgb(i));
        }
        return t;
    }();
    return depth == ColourDepth::Ansi256 ? nearest.of256[c] : nearest.ansi[c];
}

bool CursorShapeVisible(uint16_t shape) {
    const int start = shape >> 8, end = shape & 0xFF;
    if (start & 0x20) return false; // the BIOS's own "no cursor" bit
    if ((start & 0x1F) > (end & 0x1F)) return false;
    return (start & 0x1F) < 14; // starts below the 14 lines of a cell
}

// Up to three lines count as an underline: 0x0B0C covers two, while 0x0007 covers eight and
// becomes a block. A start after the end also lands on Underline, but CursorShapeVisible hides
// that cursor.
CursorStyle CursorStyleOfShape(uint16_t shape) {
    const int start = (shape >> 8) & 0x1F, end = shape & 0x1F;
    return end - start + 1 <= 3 ? CursorStyle::Underline : CursorStyle::Block;
}

bool TerminalFitsTextScreen(int columns, int rows) {
    return columns >= ScreenColumns && rows >= ScreenRows;
}

void ComposeTextScreen(const TextScreen& screen, ColourDepth depth, TerminalFrame& frame) {
    const int left = (frame.columns - ScreenColumns) / 2;
    const int top = (frame.rows - ScreenRows) / 2;
    for (int row = 0; row < ScreenRows; ++row) {
        for (int column = 0; column < ScreenColumns; ++column) {
            const uint8_t* pair = &screen.cells[(row * ScreenColumns + column) * 2];
            const uint8_t attribute = pair[1];
            TerminalCell cell;
            if (screen.monochrome) {
                cell = MonochromeCell(attribute, depth);
            } else {
                // Bit 7 means blinking here, which leaves the background three bits: 0x9E is
                // colour 14 on colour 1, blinking.
                cell.foreground = TerminalColourOfText(attribute & 15, depth);
                cell.background = TerminalColourOfText((attribute >> 4) & 7, depth);
                cell.blink = (attribute & 0x80) != 0;
            }
            cell.glyph = DisplayableUnicodeOfCp437(pair[0]);
            CellAt(frame, left + column, top + row) = cell;
        }
    }
    const bool onScreen = screen.cursorColumn >= 0 && screen.cursorColumn < ScreenColumns &&
                          screen.cursorRow >= 0 && screen.cursorRow < ScreenRows;
    frame.cursorVisible = onScreen && CursorShapeVisible(screen.cursorShape);
    // A cursor outside the page is hidden and parked on the page's top left cell, so its
    // coordinates stay within the page.
    frame.cursorColumn = left + (onScreen ? screen.cursorColumn : 0);
    frame.cursorRow = top + (onScreen ? screen.cursorRow : 0);
    frame.cursorStyle = CursorStyleOfShape(screen.cursorShape);
}

// Works in half-cell pixels, rounded down to an even count so that the picture ends on a whole
// cell. 80 x 25 gives 50 pixel rows, hence 67 x 25 cells with 6 columns left free before it; 80 x
// 40 is limited by its width to 60, hence 80 x 30 cells starting at row 5.
PictureArea PictureAreaFor(int columns, int rows) {
    // A cell is about twice as high as wide, so its two halves are square
    // pixels; the 640 x 350 screen was shown at 4:3.
    int pixelRows = std::min(2 * rows, columns * 3 / 4) & ~1;
    // A one-column terminal computes 0 rows; two keep the picture one cell high.
    if (pixelRows < 2) pixelRows = 2;
    // Adding 1 before dividing by 3 rounds to the nearest column: 200 / 3 becomes 67.
    const int width = std::max(1, std::min(columns, (pixelRows * 4 + 1) / 3));
    const int height = std::min(rows, pixelRows / 2);
    return {(columns - width) / 2, (rows - height) / 2, width, height};
}

void ComposeGraphicsScreen(const uint8_t (&pixels)[GraphicsHeight][GraphicsWidth],
                           const uint8_t (&palette)[16], ColourDepth depth, TerminalFrame& frame,
                           const GraphicsText* text) {
    ComposeSymbolScreen(pixels, palette, depth, PictureKind::HalfBlocks, frame, text);
}

// Only the text screen can be too small for the terminal. Symbol pictures are cleared within the
// limit of their own kind.
void PrepareTerminalFrame(TerminalFrame& frame, int columns, int rows, bool graphics,
                          PictureKind kind) {
    if (!graphics && !TerminalFitsTextScreen(columns, rows)) {
        ClearTerminalFrame(frame, columns, rows); // the message needs it all
        return;
    }
    if (graphics && !IsPixelKind(kind)) {
        const CellCount limit = SymbolPictureLimit(kind);
        ClearTerminalFrameWithin(frame, columns, rows, limit.columns, limit.rows);
        return;
    }
    // The text screen, and a picture in pixels over the cells it would cover.
    ClearTerminalFrameWithin(frame, columns, rows, ScreenColumns, ScreenRows);
}

// Sets glyphs only, so it relies on PrepareTerminalFrame having cleared the cells.
void ComposeTooSmallMessage(TerminalFrame& frame) {
    frame.cursorVisible = false;
    if (frame.columns <= 0 || frame.rows <= 0) return;
    // Broken into lines at blanks when the terminal is narrower than the message.
    std::string_view rest = TerminalTooSmallMessage;
    std::string_view lines[16];
    int count = 0;
    while (!rest.empty() && count < 16) {
        std::size_t take = rest.size();
        if (take > static_cast<std::size_t>(frame.columns)) {
            // The search starts one past the last column, so a word that exactly fills the line
            // stays whole: at width 4, "abcd ef" breaks after "abcd". With no usable blank the
            // line is cut at the full width, so each round takes at least one character and the
            // loop ends.
            take = rest.rfind(' ', static_cast<std::size_t>(frame.columns));
            if (take == std::string_view::npos || take == 0)
                take = static_cast<std::size_t>(frame.columns);
        }
        lines[count++] = rest.substr(0, take);
        rest.remove_prefix(take);
        // Blanks at the break are dropped, or they would push the next line off centre.
        while (!rest.empty() && rest.front() == ' ')
            rest.remove_prefix(1);
    }
    // When rows run short the first lines are kept, and top can't become negative.
    const int shownLines = std::min(count, frame.rows);
    const int top = (frame.rows - shownLines) / 2;
    for (int i = 0; i < shownLines; ++i) {
        const int length = static_cast<int>(lines[i].size());
        const int left = (frame.columns - length) / 2;
        for (int k = 0; k < length; ++k)
            CellAt(frame, left + k, top + i).glyph = static_cast<unsigned char>(lines[i][k]);
    }
}
