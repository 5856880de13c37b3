// Text on the graphics screen: the bitmap font and the stroked one.
#include "platform/video/graphics.h"

#include <algorithm>

#include "platform/fonts/graphics_fonts.h"
#include "platform/video/inner/graphics_state.h"

namespace {

// The stroked font has the printable ASCII characters only; the rest of the
// code page is drawn as its nearest ASCII look-alike, indexed by code.
constexpr char StrokeLookAlike[257] = " OO*****oOo**??*><|!PS-|^v><L-^v"  // 0..31
                                      " !\"#$%&'()*+,-./0123456789:;<=>?" // 32..63
                                      "@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_" // 64..95
                                      "`abcdefghijklmnopqrstuvwxyz{|}~^"  // 96..127
                                      "CueaaaaceeeiiiAAEaAooouuyOUcLYPf"  // 128..159
                                      "aiounNao?--24!<>###|++++++|+++++"  // 160..191
                                      "+++++-+++++++=+++++++++++++#####"  // 192..223
                                      "aBGpSsutFTOd8fen=+><||/~o..vn2# "; // 224..255

// The stroked font's scale: capitals stand 2 pixels high per size step, so
// at size 4 "Q R P" fits the 10-pixel corner the crystal screen leaves it.
int StrokeScaled(int units) {
    const int scaled = units * 2 * graphics.size;
    // Rounds to the nearest pixel, evenly on both sides of zero: at size 1, 6 units give (12 + 10)
    // / 21 = 1 and -6 give -1, while 5 give 0.
    return (scaled >= 0 ? scaled + 10 : scaled - 10) / 21;
}

const StrokeGlyph& StrokeGlyphOf(char c) {
    // The cast keeps codes above 127 from becoming a negative index where char is signed.
    char a = StrokeLookAlike[static_cast<uint8_t>(c)];
    if (a < 32 || a > 126) a = ' ';
    return StrokeGlyphs[a - 32];
}

// The sum stays in font units and is scaled once by the caller. Scaling each character would pile
// up rounding: at size 1, three of 5 units would give 0 pixels, but their sum of 15 gives 1.
int StrokeUnits(std::string_view text) {
    int units = 0;
    for (char c : text) {
        const StrokeGlyph& g = StrokeGlyphOf(c);
        units += g.right - g.left;
    }
    return units;
}

struct TextBox {
    int width, height; // pixels
};

TextBox BoxOf(std::string_view text) {
    if (graphics.font == SmallFont)
        return {StrokeScaled(StrokeUnits(text)),
                StrokeScaled(StrokeBaseline - StrokeCapitalTop) + 1};
    const int cell = 8 * graphics.size;
    return {cell * static_cast<int>(text.size()), cell};
}

enum Placement { StartsAt, CentredOn, EndsAt };

// The first pixel of a box of this extent placed so against p.
int Anchored(int p, int extent, Placement placement) {
    // With p = 100 and an extent of 8, CentredOn covers 96 to 103 and EndsAt covers 93 to 100.
    if (placement == CentredOn) return p - extent / 2;
    if (placement == EndsAt) return p - (extent - 1);
    return p;
}

void DrawBitmapText(Machine& m, int left, int top, std::string_view text) {
    const int s = graphics.size;
    const Box& clip = graphics.clipBox;
    for (size_t i = 0; i < text.size(); ++i) {
        const uint8_t* glyph = Font8x8[static_cast<uint8_t>(text[i])];
        const int x0 = left + static_cast<int>(i) * 8 * s;
        for (int row = 0; row < 8; ++row) {
            for (int bit = 0; bit < 8; ++bit) {
                // The highest bit of a glyph row is its leftmost pixel.
                if (!(glyph[row] & (0x80 >> bit))) continue;
                // Each font pixel becomes a square of s by s, cut to the clip box. One wholly
                // outside gets crossed edges, so the loops below don't run.
                const Box dot = {std::max(x0 + bit * s, clip.left),
                                 std::max(top + row * s, clip.top),
                                 std::min(x0 + bit * s + s - 1, clip.right),
                                 std::min(top + row * s + s - 1, clip.bottom)};
                for (int y = dot.top; y <= dot.bottom; ++y)
                    for (int x = dot.left; x <= dot.right; ++x)
                        m.frame[y][x] = graphics.drawColour;
            }
        }
        // Charged for the full cell, even when it is blank or clipped away.
        Charge(cost.bitmapCharacter * s * s);
    }
}

void DrawStrokeText(Machine& m, int left, int top, std::string_view text) {
    int units = 0; // the pen along the string, on the font's grid
    for (char c : text) {
        const StrokeGlyph& g = StrokeGlyphOf(c);
        // g.first counts points, and each point is an x, y pair, hence the doubling.
        const int8_t* p = &StrokePoints[g.first * 2];
        bool penDown = false;
        int lastX = 0, lastY = 0;
        for (int i = 0; i < g.count; ++i, p += 2) {
            // A pen-up mark takes up a whole pair; the next point then starts a new stroke without
            // a line leading to it.
            if (p[0] == StrokePenUp) {
                penDown = false;
                continue;
            }
            // The pen position is added before scaling, so the characters end where BoxOf's width
            // says they do.
            const int x = left + StrokeScaled(units + p[0] - g.left);
            const int y = top + StrokeScaled(p[1] - StrokeCapitalTop);
            if (penDown) {
                const int drawn = RasterLine(m, lastX, lastY, x, y, graphics.drawColour);
                Charge(cost.lineSetUp + cost.linePixel * static_cast<uint64_t>(drawn));
            }
            lastX = x;
            lastY = y;
            penDown = true;
        }
        units += g.right - g.left;
    }
}

} // namespace

void SelectFont(int16_t font, int16_t direction, int16_t size) {
    (void)direction; // text is always drawn horizontally
    // An unknown font changes neither font nor size. A size out of range is accepted but clamped:
    // 0 becomes 1 and 15 becomes 10.
    if (font != DefaultFont && font != SmallFont) {
        graphics.error = GraphicsInvalidFont;
        return;
    }
    graphics.font = font;
    graphics.size = std::clamp<int16_t>(size, 1, 10);
}

void SetTextAlign(int16_t h, int16_t v) {
    // DrawText uses both values as indexes into tables of three, so a bad one refuses the pair.
    if (h < 0 || h > 2 || v < 0 || v > 2) {
        graphics.error = GraphicsFailed;
        return;
    }
    graphics.alignH = h;
    graphics.alignV = v;
}

uint16_t TextWidth(std::string_view text) {
    // Held to 16 bits instead of wrapping: 820 bitmap characters at size 10 are 65600 pixels wide
    // and report 65535.
    return static_cast<uint16_t>(std::min(BoxOf(text).width, 0xFFFF));
}

uint16_t TextHeight(std::string_view text) {
    return static_cast<uint16_t>(BoxOf(text).height);
}

void DrawText(int16_t x, int16_t y, std::string_view text) {
    Machine* m = Screen();
    if (m == nullptr || text.empty()) return;
    const TextBox box = BoxOf(text);
    // h: 0 left, 1 centre, 2 right; v: 0 bottom, 1 centre, 2 top.
    constexpr Placement across[3] = {StartsAt, CentredOn, EndsAt};
    // Reversed against the horizontal table because v counts from the bottom up. With the view at
    // the origin, "AB" in the size 1 bitmap font at (100, 50) with h = 1 and v = 0 has a box of 16
    // by 8, so it starts at (92, 43) and its last row is 50.
    constexpr Placement down[3] = {EndsAt, CentredOn, StartsAt};
    const int left = Anchored(ScreenX(x), box.width, across[graphics.alignH]);
    const int top = Anchored(ScreenY(y), box.height, down[graphics.alignV]);
    if (graphics.font == SmallFont)
        DrawStrokeText(*m, left, top, text);
    else
        DrawBitmapText(*m, left, top, text);
}
