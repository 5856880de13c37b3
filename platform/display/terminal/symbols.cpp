#include "platform/display/terminal/inner/symbols.h"

#include <algorithm>

#include "platform/base/adapter_look.h"
#include "platform/base/codepage437.h"
#include "platform/display/screenshot.h"
#include "platform/display/terminal/inner/compose.h"

namespace {

// The source range of target pixel i of n over a source of size total;
// never empty, so a picture bigger than the screen repeats pixels.
void SourceRange(int i, int n, int total, int& from, int& to) {
    from = static_cast<int>(static_cast<long>(i) * total / n);
    to = static_cast<int>(static_cast<long>(i + 1) * total / n);
    if (to <= from) to = from + 1;
    if (to > total) to = total;
}

constexpr char32_t quadrants[16] = {
    U' ',      U'\u2598', U'\u259D', U'\u2580', U'\u2596', U'\u258C', U'\u259E', U'\u259B',
    U'\u2597', U'\u259A', U'\u2590', U'\u259C', U'\u2584', U'\u2599', U'\u259F', U'\u2588',
};

// The text drawn into the picture, over the picture's symbols: each row of
// text on the terminal row through its middle, where the cells of its text
// show their background, and its characters there one cell after the other
// from where each run of text begins, so it reads whatever the picture's
// width; the runs of a row never go on top of each other.
void ComposeGraphicsText(const GraphicsText& text, const PictureArea& area, ColourDepth depth,
                         TerminalFrame& frame) {
    const auto at = [&area](int column) {
        return area.left + column * area.columns / ScreenColumns;
    };
    for (int row = 0; row < ScreenRows; ++row) {
        const int y = area.top + (2 * row + 1) * area.rows / (2 * ScreenRows);
        uint8_t character, attribute;
        for (int column = 0; column < ScreenColumns; ++column) {
            if (!GraphicsTextAt(text, row, column, character, attribute)) continue;
            for (int x = at(column); x < std::max(at(column + 1), at(column) + 1); ++x) {
                if (x >= frame.columns) break;
                TerminalCell& cell = CellAt(frame, x, y);
                cell = TerminalCell{};
                cell.background = TerminalColourOfText((attribute >> 4) & 7, depth);
            }
        }
        int x = 0; // where the next character goes
        bool inRun = false;
        for (int column = 0; column < ScreenColumns; ++column) {
            if (!GraphicsTextAt(text, row, column, character, attribute)) {
                inRun = false;
                continue;
            }
            if (!inRun) x = std::max(x, at(column));
            inRun = true;
            if (x >= frame.columns) continue;
            TerminalCell& cell = CellAt(frame, x++, y);
            cell.glyph = DisplayableUnicodeOfCp437(character);
            cell.foreground = TerminalColourOfText(attribute & 15, depth);
            cell.background = TerminalColourOfText((attribute >> 4) & 7, depth);
        }
    }
}

} // namespace

void ScalePicture(const uint8_t (&pixels)[GraphicsHeight][GraphicsWidth], int width, int height,
                  ScaledPicture& out) {
    out.width = width;
    out.height = height;
    out.numbers.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    std::vector<int> columnFrom(static_cast<std::size_t>(width) + 1);
    std::vector<int> columnTo(static_cast<std::size_t>(width) + 1);
    for (int x = 0; x < width; ++x)
        SourceRange(x, width, GraphicsWidth, columnFrom[x], columnTo[x]);
    for (int y = 0; y < height; ++y) {
        int y0, y1;
        SourceRange(y, height, GraphicsHeight, y0, y1);
        uint8_t* row = &out.numbers[static_cast<std::size_t>(y) * width];
        for (int x = 0; x < width; ++x) {
            const int x0 = columnFrom[x], x1 = columnTo[x];
            if (x1 - x0 == 1 && y1 - y0 == 1) {
                row[x] = pixels[y0][x0] % ShownColourCount;
                continue;
            }
            int counts[ShownColourCount] = {};
            for (int sy = y0; sy < y1; ++sy)
                for (int sx = x0; sx < x1; ++sx)
                    ++counts[pixels[sy][sx] % ShownColourCount];
            uint8_t best = 0;
            int bestCount = 0;
            for (uint8_t c = 1; c < ShownColourCount; ++c)
                if (counts[c] > bestCount) {
                    best = c;
                    bestCount = counts[c];
                }
            row[x] = best;
        }
    }
}

CellParts CellPartsOf(PictureKind symbols) {
    switch (symbols) {
    case PictureKind::Quadrants:
        return {2, 2};
    case PictureKind::Sextants:
        return {2, 3};
    case PictureKind::ColourCells:
        return {1, 1};
    default:
        return {1, 2};
    }
}

CellCount SymbolPictureLimit(PictureKind symbols) {
    const CellParts parts = CellPartsOf(symbols);
    return {GraphicsWidth / parts.across, (GraphicsHeight + parts.down - 1) / parts.down};
}

char32_t SymbolOfMask(PictureKind symbols, unsigned mask) {
    if (symbols == PictureKind::Quadrants) return quadrants[mask & 15];
    if (symbols == PictureKind::Sextants) {
        mask &= 63;
        // The sextants are numbered in the order of their masks, leaving
        // out the four that older blocks already have.
        if (mask == 0) return U' ';
        if (mask == 63) return U'\u2588';
        if (mask == 21) return U'\u258C';
        if (mask == 42) return U'\u2590';
        return static_cast<char32_t>(0x1FB00 + mask - 1 - (mask > 21 ? 1 : 0) -
                                     (mask > 42 ? 1 : 0));
    }
    static constexpr char32_t halves[4] = {U' ', U'\u2580', U'\u2584', U'\u2588'};
    return halves[mask & 3];
}

void ComposeSymbolScreen(const uint8_t (&pixels)[GraphicsHeight][GraphicsWidth],
                         const uint8_t (&palette)[16], ColourDepth depth, PictureKind symbols,
                         TerminalFrame& frame, const GraphicsText* text) {
    frame.cursorVisible = false;
    if (frame.columns <= 0 || frame.rows <= 0) return;
    const PictureArea area = PictureAreaFor(frame.columns, frame.rows);
    const CellParts parts = CellPartsOf(symbols);
    TerminalColour colours[16];
    uint32_t rgb[16];
    for (int i = 0; i < 16; ++i) {
        colours[i] = TerminalColourOfHardware(palette[i], depth);
        rgb[i] = HardwareColourRgb(palette[i]);
    }
    ScaledPicture scaled;
    ScalePicture(pixels, area.columns * parts.across, area.rows * parts.down, scaled);
    for (int row = 0; row < area.rows; ++row) {
        for (int column = 0; column < area.columns; ++column) {
            uint8_t part[6];
            int counts[16] = {};
            int n = 0;
            for (int dy = 0; dy < parts.down; ++dy)
                for (int dx = 0; dx < parts.across; ++dx) {
                    part[n] = scaled.At(column * parts.across + dx, row * parts.down + dy);
                    ++counts[part[n]];
                    ++n;
                }
            // Two colours per cell. Shape comes first, so a dot or a line
            // of one pixel never vanishes: the background colour 0 stays
            // where it is, and the most frequent other colour draws every
            // part that is not background; without colour 0, the two most
            // frequent colours, the rest drawn in the nearer of them.
            uint8_t ink = 0, paper = 0;
            int inkCount = 0;
            for (uint8_t c = 1; c < 16; ++c)
                if (counts[c] > inkCount) {
                    ink = c;
                    inkCount = counts[c];
                }
            if (counts[0] == 0) {
                int paperCount = 0;
                for (uint8_t c = 1; c < 16; ++c)
                    if (c != ink && counts[c] > paperCount) {
                        paper = c;
                        paperCount = counts[c];
                    }
                if (paperCount == 0) paper = ink;
            }
            unsigned mask = 0;
            for (int i = 0; i < n; ++i) {
                const uint8_t c = part[i];
                bool inked;
                if (c == ink || c == paper)
                    inked = c == ink && inkCount > 0;
                else if (paper == 0)
                    inked = true; // any other colour than the background draws
                else
                    inked = ColourDistance(rgb[c], rgb[ink]) <= ColourDistance(rgb[c], rgb[paper]);
                if (inked) mask |= 1u << i;
            }
            TerminalCell& cell = CellAt(frame, area.left + column, area.top + row);
            const TerminalColour inkColour = colours[ink], paperColour = colours[paper];
            const unsigned full = (1u << n) - 1;
            // A cell of one colour is a blank in that background: fewer bytes.
            if (mask == 0 || mask == full || inkColour == paperColour) {
                cell.glyph = U' ';
                cell.background = mask == 0 ? paperColour : inkColour;
                continue;
            }
            // Colour 0, in most cells of a picture, goes in the background,
            // so the terminal is seldom told a new one.
            cell.glyph = SymbolOfMask(symbols, mask);
            cell.foreground = inkColour;
            cell.background = paperColour;
        }
    }
    if (text != nullptr) ComposeGraphicsText(*text, area, depth, frame);
}
