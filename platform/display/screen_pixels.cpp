// The screen as pixels: the text page through the 8x14 character generator,
// the frame buffer through the palette. Kept apart from the PNG writing so
// the page, which draws these pixels itself, needs no PNG library.
#include <algorithm>

#include "platform/base/adapter_look.h"
#include "platform/display/screenshot.h"
#include "platform/fonts/font8x14.h"

// The page holds two bytes a cell, character then attribute, row after row. The caller's pixels
// must have room for ScreenRows times Font8x14Rows lines of GraphicsWidth each.
void RenderTextScreen(const uint8_t* page, bool mono, bool blinkingShown, uint32_t* pixels) {
    // Text colours are the adapter's sixteen: a text mode always starts
    // from the standard palette.
    for (int row = 0; row < ScreenRows; ++row)
        for (int column = 0; column < ScreenColumns; ++column) {
            const uint8_t* cell = page + (row * ScreenColumns + column) * 2;
            const uint8_t attribute = cell[1];
            uint32_t ink, paper;
            bool underline = false;
            if (mono) {
                const MonoLook look = MonoLookOfAttribute(attribute);
                ink = TextColourRgb(look.ink);
                paper = TextColourRgb(look.paper);
                underline = look.underline;
            } else {
                // Bits 0 to 3 are the ink and bits 4 to 6 the paper, which leaves bit 7 for
                // blinking: 0x9E is ink 14 on paper 1, blinking.
                ink = TextColourRgb(attribute & 15);
                paper = TextColourRgb((attribute >> 4) & 7);
            }
            // A blinking character's off phase shows its cell's paper alone.
            if ((attribute & 0x80) && !blinkingShown) ink = paper;
            const uint8_t* glyph = Font8x14[cell[0]];
            for (int y = 0; y < Font8x14Rows; ++y) {
                // The underline fills the glyph's bottom line. It is drawn in ink, so it vanishes
                // with the character in the blink's off phase.
                const uint8_t bits = (underline && y == Font8x14Rows - 1) ? 0xFF : glyph[y];
                uint32_t* out = &pixels[(row * Font8x14Rows + y) * GraphicsWidth + column * 8];
                // The highest bit is the leftmost pixel, so 0xC0 inks the first two.
                for (int x = 0; x < 8; ++x)
                    out[x] = (bits & (0x80 >> x)) ? ink : paper;
            }
        }
}

namespace {

// Every pixel of the cells of text drawn into the picture, as put (x, y,
// text colour 0..15): the glyph in the attribute's foreground over its
// background, as the text modes show it.
template <class Put> void ForEachGraphicsTextPixel(const GraphicsText& text, Put put) {
    // Both the RGB picture and the numbered one are made through this walk, so text covers the
    // same pixels in each; only what put stores differs.
    for (int row = 0; row < ScreenRows; ++row)
        for (int column = 0; column < ScreenColumns; ++column) {
            uint8_t character, attribute;
            // A cell without text is skipped whole, paper too, so the picture under it stays.
            if (!GraphicsTextAt(text, row, column, character, attribute)) continue;
            // Bit 7 is dropped and nothing blinks here: 0x9E draws the same as 0x1E.
            const uint8_t ink = attribute & 15, paper = (attribute >> 4) & 7;
            const uint8_t* glyph = Font8x14[character];
            for (int y = 0; y < Font8x14Rows; ++y)
                for (int x = 0; x < 8; ++x)
                    put(column * 8 + x, row * Font8x14Rows + y,
                        (glyph[y] & (0x80 >> x)) ? ink : paper);
        }
}

} // namespace

// The frame is drawn first and the text over it, since a text cell replaces its whole 8 by 14
// block. A null text leaves the frame alone.
void RenderGraphicsScreen(const uint8_t (&frame)[GraphicsHeight][GraphicsWidth],
                          const uint8_t (&palette)[16], uint32_t* pixels,
                          const GraphicsText* text) {
    // The palette is turned into RGB once, not for each pixel; the mask below keeps a frame byte
    // within these sixteen.
    uint32_t shown[16];
    for (int i = 0; i < 16; ++i)
        shown[i] = HardwareColourRgb(palette[i]);
    for (int y = 0; y < GraphicsHeight; ++y)
        for (int x = 0; x < GraphicsWidth; ++x)
            pixels[y * GraphicsWidth + x] = shown[frame[y][x] & 15];
    if (text == nullptr) return;
    // Text takes its colours from TextColourRgb, not from shown, so a program's palette changes do
    // not recolour it.
    ForEachGraphicsTextPixel(*text, [pixels](int x, int y, uint8_t colour) {
        pixels[y * GraphicsWidth + x] = TextColourRgb(colour);
    });
}

// Fills the table that turns the numbers PutGraphicsTextInto leaves into RGB: 0 to 15 go through
// the palette, while text colours have entries of their own that the palette does not touch.
void ShownColours(const uint8_t (&palette)[16], uint32_t (&rgb)[ShownColourCount]) {
    for (int i = 0; i < 16; ++i) {
        rgb[i] = HardwareColourRgb(palette[i]);
        rgb[TextColourNumber(static_cast<uint8_t>(i))] = TextColourRgb(static_cast<uint8_t>(i));
    }
}

// Overwrites the picture's numbers in place, so a caller that still needs the bare frame must pass
// a copy.
void PutGraphicsTextInto(const GraphicsText& text,
                         uint8_t (&numbers)[GraphicsHeight][GraphicsWidth]) {
    ForEachGraphicsTextPixel(text, [&numbers](int x, int y, uint8_t colour) {
        numbers[y][x] = TextColourNumber(colour);
    });
}

// A still picture has no blink phase, so blinking characters are drawn as shown. Every mode but
// EgaGraphicsMode is read as a text page.
std::vector<uint32_t> RenderScreen(const Machine& m) {
    std::vector<uint32_t> pixels(static_cast<size_t>(GraphicsWidth) * GraphicsHeight);
    if (m.displayMode == EgaGraphicsMode)
        RenderGraphicsScreen(m.frame, m.palette, pixels.data(), &m.graphicsText);
    else
        RenderTextScreen(VisibleTextPage(m), m.displayMode == MonoTextMode, true, pixels.data());
    return pixels;
}

int PictureHeight(PictureAspect aspect) {
    return aspect == PictureAspect::FourByThree ? GraphicsWidth * 3 / 4 : GraphicsHeight;
}

std::vector<uint32_t> AtAspect(std::vector<uint32_t> pixels, PictureAspect aspect) {
    const int height = PictureHeight(aspect);
    if (height == GraphicsHeight) return pixels;
    std::vector<uint32_t> rows(static_cast<size_t>(GraphicsWidth) * height);
    for (int y = 0; y < height; ++y)
        std::copy_n(&pixels[static_cast<size_t>(y * GraphicsHeight / height) * GraphicsWidth],
                    GraphicsWidth, &rows[static_cast<size_t>(y) * GraphicsWidth]);
    return rows;
}

// Three bytes a pixel, red first and without padding between lines: 0xAA5500 becomes AA, 55, 00.
// The casts drop whatever lies above each channel.
std::vector<uint8_t> ScreenRgb(const Machine& m) {
    const std::vector<uint32_t> pixels = AtAspect(RenderScreen(m), m.settings.screenshotAspect);
    std::vector<uint8_t> rgb(pixels.size() * 3);
    for (size_t i = 0; i < pixels.size(); ++i) {
        rgb[i * 3] = static_cast<uint8_t>(pixels[i] >> 16);
        rgb[i * 3 + 1] = static_cast<uint8_t>(pixels[i] >> 8);
        rgb[i * 3 + 2] = static_cast<uint8_t>(pixels[i]);
    }
    return rgb;
}
