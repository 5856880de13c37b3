// Graphics screens in the terminal as the terminal would show them: sixel
// and kitty frames decoded back to pixels, symbol cells read back as their
// parts, the frame bounded in a huge terminal, and the terminal's answers
// to the front end's questions as real terminals gave them.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sixel/sixel.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/adapter_look.h"
#include "platform/display/terminal/inner/compose.h"
#include "platform/display/terminal/inner/detect.h"
#include "platform/display/terminal/inner/pixels.h"
#include "platform/display/terminal/inner/symbols.h"
#include "platform/fonts/font8x14.h"
#include "platform/host/settings.h"
#include "testkit/pseudo_terminal.h"
#include "testkit/terminal_screen_model.h"
#include "testkit/testing.h"

namespace {

// A known graphics screen: Frostlin's kind of frame outline, dots and lines
// one pixel wide in several colours, a bar, and a palette that is not the
// standard one, so a colour taken from the wrong place shows.
struct Screen {
    // Colour numbers 0 to 15, row first, then column. Every pixel starts as 0, so what a test does
    // not draw is background.
    uint8_t pixels[GraphicsHeight][GraphicsWidth] = {};
    // One value of 0 to 63 for each colour number. HardwareColourRgb turns it into RGB, so the
    // number in pixels is not itself a colour on the screen.
    uint8_t palette[16] = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};
};

// One single pixel on empty background. A picture scaled down must still show it.
struct Dot {
    int x, y;
    uint8_t colour;
};
// Kept as a list because KnownScreen draws these and the symbol test looks for each again at the
// same place.
constexpr Dot dots[] = {
    {100, 100, 14}, {101, 200, 3}, {500, 60, 9}, {320, 175, 12}, {600, 320, 15}};

// Each call builds a new, equal screen on the heap. A test can therefore change one copy and
// compare it with another, and the 640x350 bytes stay off the stack.
std::unique_ptr<Screen> KnownScreen() {
    auto s = std::make_unique<Screen>();
    // The top line runs from 4 to 635 and the sides below from 3 to 346, so the four corners stay
    // open.
    for (int x = 4; x <= 635; ++x)
        s->pixels[0][x] = s->pixels[349][x] = 5;
    for (int y = 3; y <= 346; ++y)
        s->pixels[y][0] = s->pixels[y][639] = 5;
    for (int x = 200; x < 260; ++x)
        s->pixels[300][x] = 10; // a line one pixel high
    for (int y = 40; y < 90; ++y)
        s->pixels[y][450] = 11; // one pixel wide
    for (int y = 250; y < 280; ++y)
        for (int x = 40; x < 120; ++x)
            s->pixels[y][x] = 6; // a bar
    // The dots go in last, on pixels that neither the frame, the lines nor the bar uses, so each
    // has only background next to it.
    for (const Dot& d : dots)
        s->pixels[d.y][d.x] = d.colour;
    s->palette[5] = 45;  // frame colour through the palette
    // Entry 6 already starts as 20. The entries that really leave the default are 5, 14 and 15.
    s->palette[6] = 20;  // brown
    s->palette[14] = 6;  // a dark one
    s->palette[15] = 38; // bright yellow where white would be
    return s;
}

// What the terminal should show at each pixel of the picture: the screen
// brought to the picture's size, through the palette.
std::vector<uint32_t> ExpectedRgb(const Screen& s, int width, int height) {
    // The size change comes from ScalePicture itself. What the pixel tests compare is therefore
    // the colours, the encoding and the place in the terminal, not how the scaling picks its
    // pixels.
    ScaledPicture scaled;
    ScalePicture(s.pixels, width, height, scaled);
    // One colour number for each pixel of the scaled picture, row by row, so a pixel is found at y
    // * width + x.
    std::vector<uint32_t> rgb(scaled.numbers.size());
    for (std::size_t i = 0; i < rgb.size(); ++i)
        rgb[i] = HardwareColourRgb(s.palette[scaled.numbers[i]]);
    return rgb;
}

// --- A terminal's pixels, painted by a stream of cursor moves, sixel
// images (decoded by libsixel) and kitty images (read here).

struct PixelTerminal {
    // Sizes are in pixels here. width and height are the whole terminal, cells times cell size,
    // not the picture in it.
    int cellWidth, cellHeight, width, height;
    std::vector<uint32_t> rgb;
    // Kept apart from rgb because a colour alone does not tell whether a pixel was drawn. The
    // layout test needs this to find gaps in the picture and paint beside it.
    std::vector<bool> painted;
    // The cursor's cell, counted from 0. An image starts at the top left pixel of this cell, and
    // drawing one leaves the cursor where it was.
    int row = 0, column = 0;
    // Counted for each image that arrives, so a test can tell how many a change of the picture
    // cost.
    int sixelImages = 0, kittyImages = 0;
    std::vector<std::string> kittyKeys; // the control keys of each kitty image

    // The two vectors take their size from width and height. That works because members are
    // initialised in the order of their declaration and those two come first. The fill 0xDEAD00
    // keeps a pixel nobody painted from passing as black.
    PixelTerminal(int columns, int rows, int cw, int ch)
        : cellWidth(cw), cellHeight(ch), width(columns * cw), height(rows * ch),
          rgb(static_cast<std::size_t>(width) * height, 0xDEAD00),
          painted(static_cast<std::size_t>(width) * height, false) {}

    // No bounds check: x and y must lie inside the terminal.
    uint32_t At(int x, int y) const { return rgb[static_cast<std::size_t>(y) * width + x]; }

    // A pixel outside is reported and dropped, since writing it would go past the vector or land
    // in the next row. The failure does not stop the image, so the rest is still painted.
    void Paint(int x, int y, uint32_t colour) {
        if (x < 0 || y < 0 || x >= width || y >= height) {
            ADD_FAILURE() << "painted outside the terminal at " << x << "," << y;
            return;
        }
        rgb[static_cast<std::size_t>(y) * width + x] = colour;
        painted[static_cast<std::size_t>(y) * width + x] = true;
    }

    // Takes the whole sequence from ESC P to ESC \. The ASSERT macros return from this method
    // only, so after a failure here Apply goes on with the next sequence; the same holds for
    // Kitty.
    void Sixel(const std::string& dcs) {
        ++sixelImages;
        // The raster attributes give the height; rows of the last band of
        // six beyond it are left as they are (P2=1).
        const std::size_t q = dcs.find('q');
        // The first q ends the parameters and starts the sixel data; without one there is nothing
        // to measure from.
        ASSERT_NE(q, std::string::npos);
        // The parameters begin behind the two bytes ESC P, hence position 2 and a length of q - 2.
        ASSERT_EQ(dcs.substr(2, q - 2), "0;1;0") << "P2=1: pixels not drawn stay as they are";
        int pan = 0, pad = 0, ph = 0, pv = 0;
        // The quote in the format opens the raster attributes, which must follow the q at once:
        // the pixel's aspect as two numbers, then width and height. Fewer than four numbers fails
        // the test.
        ASSERT_EQ(std::sscanf(dcs.c_str() + q + 1, "\"%d;%d;%d;%d", &pan, &pad, &ph, &pv), 4);
        EXPECT_EQ(pan, 1);
        EXPECT_EQ(pad, 1) << "square pixels";
        // libsixel takes the memory for pixels and palette from this allocator, so both are given
        // back through it before it is released.
        sixel_allocator_t* allocator = nullptr;
        ASSERT_EQ(sixel_allocator_new(&allocator, nullptr, nullptr, nullptr, nullptr), SIXEL_OK);
        unsigned char* pixels = nullptr;
        unsigned char* palette = nullptr;
        int w = 0, h = 0, colours = 0;
        // The decoder wants a pointer to bytes it could write to, which the const string does not
        // give.
        std::string copy = dcs;
        const SIXELSTATUS status = sixel_decode_raw(reinterpret_cast<unsigned char*>(copy.data()),
                                                    static_cast<int>(copy.size()), &pixels, &w, &h,
                                                    &palette, &colours, allocator);
        ASSERT_EQ(status, SIXEL_OK);
        // The width must match exactly, the height only reach pv. Sixel data comes in bands of six
        // rows, so a picture 20 rows high needs four bands and can be decoded as 24 rows.
        EXPECT_EQ(w, ph);
        EXPECT_GE(h, pv);
        for (int y = 0; y < pv; ++y)
            for (int x = 0; x < w; ++x) {
                // The decoder gives one palette index per pixel, and the palette has three bytes,
                // red, green and blue, for each index.
                const unsigned char* p = palette + 3 * pixels[y * w + x];
                Paint(column * cellWidth + x, row * cellHeight + y,
                      static_cast<uint32_t>(p[0] << 16 | p[1] << 8 | p[2]));
            }
        sixel_allocator_free(allocator, pixels);
        sixel_allocator_free(allocator, palette);
        sixel_allocator_unref(allocator);
    }

    // keys are the control keys of the first chunk, data the base64 text of all chunks joined.
    // Base64, zlib and the three bytes per pixel are undone in that order.
    void Kitty(const std::string& keys, const std::string& data) {
        ++kittyImages;
        kittyKeys.push_back(keys);
        // Gives the value of one control key, or an empty string if it is missing. A missing size
        // then becomes 0 through atoi.
        auto key = [&](const char* name) {
            const std::string k = std::string(name) + "=";
            std::size_t at = keys.find(k);
            // A match counts only at the start or behind a comma. In "as=5,s=3" a search for s
            // skips the hit inside "as" and gives 3.
            while (at != std::string::npos && at > 0 && keys[at - 1] != ',')
                at = keys.find(k, at + 1);
            if (at == std::string::npos) return std::string();
            const std::size_t end = keys.find(',', at);
            // For the last key there is no comma, and npos as the length takes the rest of the
            // string.
            return keys.substr(at + k.size(), end == std::string::npos ? end : end - at - k.size());
        };
        // 24 bits per pixel, red, green and blue without alpha. The size w * h * 3 below depends
        // on it.
        ASSERT_EQ(key("f"), "24");
        // The data is zlib-compressed, which uncompress below relies on.
        ASSERT_EQ(key("o"), "z");
        ASSERT_EQ(key("C"), "1") << "the cursor stays";
        ASSERT_EQ(key("q"), "2") << "no answers that would reach the input";
        // s and v are the image's width and height in pixels, not in cells.
        const int w = std::atoi(key("s").c_str()), h = std::atoi(key("v").c_str());
        std::vector<uint8_t> packed;
        // A shift register: only the lowest count bits still wait to go out, and older ones fall
        // off the top harmlessly because the type is unsigned.
        uint32_t bits = 0;
        int count = 0;
        for (char c : data) {
            const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
            // Padding ends the data. The few bits still waiting belong to no whole byte and are
            // dropped.
            if (c == '=') break;
            const char* at = std::strchr(digits, c);
            ASSERT_NE(at, nullptr) << "not base64: " << c;
            // Each digit adds six bits. For "TW" that is 19, then 19 * 64 + 22 = 1238 with 12 bits
            // waiting; shifted right by 4 it gives 77, the letter M, and 4 bits stay for the next
            // digit.
            bits = bits << 6 | static_cast<uint32_t>(at - digits);
            count += 6;
            if (count >= 8) {
                count -= 8;
                packed.push_back(static_cast<uint8_t>(bits >> count));
            }
        }
        std::vector<uint8_t> raw(static_cast<std::size_t>(w) * h * 3);
        // Goes in as the room in raw and comes back as the bytes written. Too much data makes
        // uncompress fail, and too little shows in the comparison after it.
        uLongf length = raw.size();
        ASSERT_EQ(uncompress(raw.data(), &length, packed.data(), packed.size()), Z_OK);
        ASSERT_EQ(length, raw.size());
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const uint8_t* p = &raw[(static_cast<std::size_t>(y) * w + x) * 3];
                Paint(column * cellWidth + x, row * cellHeight + y,
                      static_cast<uint32_t>(p[0] << 16 | p[1] << 8 | p[2]));
            }
    }

    // Reads the stream sequence by sequence. Cursor moves set the place, sixel images are painted
    // at once, and kitty images only when their last chunk has come. Plain text between the
    // sequences fails the test, because it would write over the picture.
    void Apply(const std::string& s) {
        // These live across the loop because one kitty image can be spread over several sequences.
        std::string kittyKeysSoFar, kittyData;
        for (std::size_t i = 0; i < s.size();) {
            ASSERT_EQ(s[i], '\x1b') << "only sequences expected, at " << i;
            if (s[i + 1] == '[') {
                std::size_t j = i + 2;
                // A control sequence ends at its first byte from 0x40 to 0x7e; digits and
                // semicolons lie below that range.
                while (j < s.size() && !(s[j] >= 0x40 && s[j] <= 0x7e))
                    ++j;
                // Cursor positioning is the only control sequence accepted. A sequence cut off at
                // the end of the stream fails here too, since s[s.size()] is a null character.
                ASSERT_EQ(s[j], 'H');
                ASSERT_EQ(std::sscanf(s.c_str() + i + 2, "%d;%d", &row, &column), 2);
                // The terminal counts from 1, this struct from 0: ESC[1;9H puts the cursor at row
                // 0, column 8.
                --row;
                --column;
                i = j + 1;
                continue;
            }
            // Both kinds of image end with ESC \. The two bytes of the terminator are kept in
            // body, so later lengths have to take them off.
            const std::size_t end = s.find("\x1b\\", i);
            ASSERT_NE(end, std::string::npos);
            const std::string body = s.substr(i, end + 2 - i);
            if (s[i + 1] == 'P') {
                Sixel(body);
            } else {
                ASSERT_EQ(s[i + 1], '_');
                ASSERT_EQ(s[i + 2], 'G');
                const std::size_t semicolon = body.find(';');
                // The keys lie between the three bytes ESC _ G and the semicolon.
                const std::string keys = body.substr(3, semicolon - 3);
                EXPECT_LE(body.size() - semicolon - 3, 4096u) << "chunks of 4096 at most";
                kittyData += body.substr(semicolon + 1, body.size() - semicolon - 3);
                // The chunk with a=T starts an image and carries its full keys. The keys of chunks
                // without it are not kept.
                if (keys.find("a=T") != std::string::npos) kittyKeysSoFar = keys;
                // m=0 marks the last chunk. An image sent in a single chunk has to say so as well,
                // or it is never decoded or counted.
                if (keys.find("m=0") != std::string::npos) {
                    Kitty(kittyKeysSoFar, kittyData);
                    // Otherwise the next image's data would be added to this one's.
                    kittyData.clear();
                }
            }
            i = end + 2;
        }
    }
};

// The picture as the terminal shows it against what it should show.
void ExpectShows(const PixelTerminal& t, const PixelLayout& l, const Screen& s, int tolerance) {
    const std::vector<uint32_t> expected = ExpectedRgb(s, l.width, l.height);
    // Five wrong pixels end the comparison. A picture off by one row would otherwise report nearly
    // every pixel.
    int wrong = 0;
    for (int y = 0; y < l.height && wrong < 5; ++y)
        for (int x = 0; x < l.width && wrong < 5; ++x) {
            const uint32_t want = expected[static_cast<std::size_t>(y) * l.width + x];
            // The layout places the picture in whole cells, so its pixel 0,0 is the top left pixel
            // of cell left, top.
            const uint32_t got = t.At(l.left * l.cellWidth + x, l.top * l.cellHeight + y);
            // Blue, green and red in turn. The channels are compared apart because a small
            // difference in the whole number could be a large one in blue.
            for (int shift = 0; shift <= 16; shift += 8) {
                const int d = static_cast<int>((want >> shift) & 0xFF) -
                              static_cast<int>((got >> shift) & 0xFF);
                if (d > tolerance || d < -tolerance) {
                    ADD_FAILURE() << "pixel " << x << "," << y << ": " << std::hex << got
                                  << " where " << want << " belongs";
                    ++wrong;
                    // One report for each pixel, even if several channels are off.
                    break;
                }
            }
        }
}

// The text in what also becomes the test's name, so it must stay different from the others once
// blanks and signs are taken out.
struct LayoutCase {
    const char* what;
    int columns, rows, cellWidth, cellHeight;
};
const LayoutCase layouts[] = {
    {"80x25 of 10x20 pixels", 80, 25, 10, 20},
    {"80x25 of 8x16 pixels", 80, 25, 8, 16},
    {"200x60 of 7x14 pixels", 200, 60, 7, 14},
};

class TerminalPixels : public testing::TestWithParam<LayoutCase> {};

// Sixel's colours are given in percent, so a level can be off by one or two.
constexpr int SixelTolerance = 2;

TEST_P(TerminalPixels, SixelAndKittyShowThePictureThroughThePalette) {
    const LayoutCase c = GetParam();
    const auto screen = KnownScreen();
    for (PictureKind kind : {PictureKind::Sixel, PictureKind::Kitty}) {
        SCOPED_TRACE(PictureKindName(kind));
        const PixelLayout l = PixelLayoutFor(kind, c.columns, c.rows, c.cellWidth, c.cellHeight);
        // Remembers what the terminal shows. Being new, it makes the first call below send the
        // whole picture; the same object must go into every later call for this terminal.
        PixelScreen shown;
        std::string out;
        WritePixelChanges(shown, kind, screen->pixels, screen->palette, l, out);
        PixelTerminal t(c.columns, c.rows, c.cellWidth, c.cellHeight);
        t.Apply(out);
        // Kitty carries the colour bytes themselves, so there nothing may differ.
        ExpectShows(t, l, *screen, kind == PictureKind::Sixel ? SixelTolerance : 0);
        // Nothing is painted outside the picture's cells.
        for (int y = 0; y < t.height; ++y)
            for (int x = 0; x < t.width; ++x) {
                // The picture's right and bottom edges are counted in pixels, not cells. Its last
                // column and row of cells may be covered only in part, and the rest of them must
                // stay unpainted.
                const bool inside =
                    x >= l.left * l.cellWidth && x < l.left * l.cellWidth + l.width &&
                    y >= l.top * l.cellHeight && y < l.top * l.cellHeight + l.height;
                // Catches both errors at once: a pixel of the picture left out, and one painted
                // beside it.
                if (t.painted[static_cast<std::size_t>(y) * t.width + x] != inside) {
                    ADD_FAILURE() << "pixel " << x << "," << y << (inside ? " not" : "")
                                  << " painted";
                    // Ends the outer loop as well, so only the first such pixel is reported.
                    y = t.height;
                    break;
                }
            }
        // Unchanged: nothing to send.
        out.clear();
        WritePixelChanges(shown, kind, screen->pixels, screen->palette, l, out);
        EXPECT_EQ(out, "");
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, TerminalPixels, testing::ValuesIn(layouts),
                         [](const testing::TestParamInfo<LayoutCase>& info) {
                             // googletest takes only letters, digits and underscores in a name:
                             // "80x25 of 10x20 pixels" becomes "80x25of10x20pixels".
                             std::string name;
                             for (const char* p = info.param.what; *p; ++p)
                                 if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                             return name;
                         });

TEST(TerminalPixelLayout, ThePictureCoversTheTextScreensCellsAt4To3) {
    // 80x25 cells of 10x20: the 800x500 of the text screen, less the last
    // row for sixel (a picture there would scroll the screen).
    const PixelLayout sixel = PixelLayoutFor(PictureKind::Sixel, 80, 25, 10, 20);
    // 24 rows of 20 pixels give a height of 480, and 480 * 4 / 3 = 640. That is 64 columns of 10,
    // which leaves 16 columns and puts 8 on the left.
    EXPECT_EQ(sixel.width, 640);
    EXPECT_EQ(sixel.height, 480);
    EXPECT_EQ(sixel.columns, 64);
    EXPECT_EQ(sixel.rows, 24);
    EXPECT_EQ(sixel.left, 8);
    EXPECT_EQ(sixel.top, 0);
    const PixelLayout kitty = PixelLayoutFor(PictureKind::Kitty, 80, 25, 10, 20);
    // All 25 rows are used, since the cursor stays put with kitty. 500 * 4 / 3 is 666 after
    // rounding down, and 666 * 3 / 4 gives the 499.
    EXPECT_EQ(kitty.width, 666);
    EXPECT_EQ(kitty.height, 499);
    EXPECT_EQ(kitty.rows, 25);
    // A big terminal: the same picture, in the middle.
    const PixelLayout big = PixelLayoutFor(PictureKind::Kitty, 200, 60, 10, 20);
    EXPECT_EQ(big.width, 666);
    // 666 pixels need 67 columns of 10, the last one only partly covered. The odd column left over
    // goes to the right: 133 / 2 is 66.
    EXPECT_EQ(big.left, (200 - 67) / 2);
    EXPECT_EQ(big.top, (60 - 25) / 2);
    // A terminal that does not say its cell size: cells of 8x16 assumed.
    const PixelLayout unknown = PixelLayoutFor(PictureKind::Kitty, 80, 25, 0, 0);
    EXPECT_EQ(unknown.cellWidth, 8);
    // 25 rows of 16 are 400 pixels high, and 400 * 4 / 3 rounds down to 533.
    EXPECT_EQ(unknown.width, 533);
    // A terminal that claims absurd cells gets a picture of bounded cost.
    const PixelLayout absurd = PixelLayoutFor(PictureKind::Kitty, 80, 25, 60000, 60000);
    EXPECT_EQ(absurd.cellWidth, LargestCellWidth);
    EXPECT_EQ(absurd.cellHeight, LargestCellHeight);
    EXPECT_LE(absurd.width, 80 * LargestCellWidth);
}

// Sends three pictures to one terminal through the same PixelScreen: the first, one with a short
// line added, and one with a palette entry changed.
TEST(TerminalPixelChanges, SixelRedrawsTheChangedBandKittyReplacesTheImage) {
    auto screen = KnownScreen();
    for (PictureKind kind : {PictureKind::Sixel, PictureKind::Kitty}) {
        SCOPED_TRACE(PictureKindName(kind));
        const PixelLayout l = PixelLayoutFor(kind, 80, 25, 10, 20);
        PixelScreen shown;
        std::string first, second;
        WritePixelChanges(shown, kind, screen->pixels, screen->palette, l, first);
        PixelTerminal t(80, 25, 10, 20);
        t.Apply(first);
        auto changed = KnownScreen();
        // Forty pixels in a single row of the screen, so even after scaling only a narrow strip of
        // the picture differs.
        for (int x = 300; x < 340; ++x)
            changed->pixels[150][x] = 13;
        WritePixelChanges(shown, kind, changed->pixels, changed->palette, l, second);
        const int imagesBefore = t.sixelImages + t.kittyImages;
        // Goes to the terminal that already shows the first picture. Sixel's band has to fit
        // exactly over the old one for the whole picture to come out right.
        t.Apply(second);
        ExpectShows(t, l, *changed, kind == PictureKind::Sixel ? SixelTolerance : 0);
        EXPECT_EQ(t.sixelImages + t.kittyImages - imagesBefore, 1);
        if (kind == PictureKind::Sixel) {
            // The change must cost less than a fifth of the bytes of the full picture.
            EXPECT_LT(second.size() * 5, first.size()) << "one band, not the picture";
        } else {
            ASSERT_EQ(t.kittyKeys.size(), 2u);
            for (const std::string& keys : t.kittyKeys) {
                // With the same image id and placement the terminal swaps the picture. A new id
                // each time would pile up images in its memory.
                EXPECT_NE(keys.find("i=" + std::to_string(KittyImageId)), std::string::npos);
                EXPECT_NE(keys.find("p=1"), std::string::npos) << "the same placement: in place";
            }
        }
        // A new palette changes every pixel of that colour: all is sent.
        changed->palette[5] = 9;
        std::string third;
        WritePixelChanges(shown, kind, changed->pixels, changed->palette, l, third);
        t.Apply(third);
        ExpectShows(t, l, *changed, kind == PictureKind::Sixel ? SixelTolerance : 0);
    }
    EXPECT_NE(PixelPictureRemoval(PictureKind::Kitty), "");
}

// --- Symbols.

TEST(TerminalSymbols, EachMaskHasItsBlockCharacter) {
    // Bit 0 of a mask is the upper left part, and the bits go on to the right, then down. Quadrant
    // mask 6 is bits 1 and 2, upper right and lower left, which is U+259E.
    struct Case {
        PictureKind kind;
        unsigned mask;
        char32_t glyph;
    };
    // Sextant characters run in mask order from U+1FB00, but leave out masks that already had a
    // character: 0, 21, 42 and 63. So mask 20 is offset 19 (0x13), mask 22 is 22 - 2 = 20 (0x14),
    // and mask 62 is 62 - 3 = 59 (0x3B).
    const Case cases[] = {
        {PictureKind::HalfBlocks, 1, U'\u2580'},    {PictureKind::HalfBlocks, 2, U'\u2584'},
        {PictureKind::Quadrants, 1, U'\u2598'},     {PictureKind::Quadrants, 6, U'\u259E'},
        {PictureKind::Quadrants, 9, U'\u259A'},     {PictureKind::Quadrants, 14, U'\u259F'},
        {PictureKind::Quadrants, 5, U'\u258C'},     {PictureKind::Sextants, 1, U'\U0001FB00'},
        {PictureKind::Sextants, 20, U'\U0001FB13'}, {PictureKind::Sextants, 21, U'\u258C'},
        {PictureKind::Sextants, 22, U'\U0001FB14'}, {PictureKind::Sextants, 42, U'\u2590'},
        {PictureKind::Sextants, 43, U'\U0001FB28'}, {PictureKind::Sextants, 62, U'\U0001FB3B'},
        {PictureKind::Sextants, 63, U'\u2588'},     {PictureKind::Sextants, 0, U' '},
    };
    for (const Case& c : cases)
        EXPECT_EQ(static_cast<uint32_t>(SymbolOfMask(c.kind, c.mask)),
                  static_cast<uint32_t>(c.glyph))
            << PictureKindName(c.kind) << " mask " << c.mask;
}

// The colour a part of a cell shows, reading the symbol back.
TerminalColour PartColour(const TerminalCell& cell, PictureKind kind, int part) {
    // A blank shows background in every part, whatever its foreground says.
    if (cell.glyph == U' ') return cell.background;
    const CellParts parts = CellPartsOf(kind);
    for (unsigned mask = 0; mask < (1u << (parts.across * parts.down)); ++mask)
        if (SymbolOfMask(kind, mask) == cell.glyph)
            return (mask >> part) & 1 ? cell.foreground : cell.background;
    ADD_FAILURE() << "not a symbol of its kind: " << static_cast<uint32_t>(cell.glyph);
    return DefaultColour;
}

TEST(TerminalSymbols, DotsAndLinesOfOnePixelStayVisible) {
    const auto screen = KnownScreen();
    for (PictureKind kind :
         {PictureKind::HalfBlocks, PictureKind::Quadrants, PictureKind::Sextants}) {
        for (const CellCount size : {CellCount{80, 25}, CellCount{200, 60}}) {
            SCOPED_TRACE(std::string(PictureKindName(kind)) + " " + std::to_string(size.columns));
            TerminalFrame frame;
            PrepareTerminalFrame(frame, size.columns, size.rows, true, kind);
            ComposeSymbolScreen(screen->pixels, screen->palette, ColourDepth::TrueColour, kind,
                                frame);
            const PictureArea area = PictureAreaFor(frame.columns, frame.rows);
            const CellParts parts = CellPartsOf(kind);
            // The picture's size counted in parts. At 80x25 it is 67 cells wide, so a half-block
            // part covers nearly ten pixels across and a single dot has to win against all the
            // background in it.
            const int across = area.columns * parts.across, down = area.rows * parts.down;
            // The part whose share of the screen holds pixel x, y.
            auto share = [](int v, int parts, int total) {
                // Part i holds the pixels from i * total / parts up to the start of part i + 1.
                // This division is only a first guess, because rounding down can miss by one.
                int i = static_cast<int>(static_cast<long>(v) * parts / total);
                // Puts the guess right. Pixel 95 of 640 in 134 parts is first taken for part 19,
                // but part 20 starts at 20 * 640 / 134 = 95, so it moves up one.
                while (i + 1 < parts && static_cast<long>(i + 1) * total / parts <= v)
                    ++i;
                while (i > 0 && static_cast<long>(i) * total / parts > v)
                    --i;
                return i;
            };
            auto partAt = [&](int x, int y) {
                const int px = share(x, across, GraphicsWidth), py = share(y, down, GraphicsHeight);
                const TerminalCell& cell =
                    CellAt(frame, area.left + px / parts.across, area.top + py / parts.down);
                // Parts are numbered across, then down, which is the order of the mask's bits.
                return PartColour(cell, kind, (py % parts.down) * parts.across + px % parts.across);
            };
            for (const Dot& d : dots)
                EXPECT_EQ(partAt(d.x, d.y), HardwareColourRgb(screen->palette[d.colour]))
                    << "dot at " << d.x << "," << d.y;
            // Steps of 7 and 5 pixels take samples along the thin lines, so a line with a gap in
            // it is likely to show.
            for (int x = 200; x < 260; x += 7)
                EXPECT_EQ(partAt(x, 300), HardwareColourRgb(screen->palette[10]));
            for (int y = 40; y < 90; y += 5)
                EXPECT_EQ(partAt(450, y), HardwareColourRgb(screen->palette[11]));
            // A place where KnownScreen draws nothing. A composer that spread the lines too far
            // would still pass the checks above, but not this one.
            EXPECT_EQ(partAt(300, 20), 0u) << "background stays background";
            EXPECT_EQ(partAt(80, 265), HardwareColourRgb(screen->palette[6])) << "the bar";
        }
    }
}

TEST(TerminalSymbols, QuadrantsShowTwiceTheDetailAcross) {
    // Two one-pixel lines 8 pixels apart fall into one half-block cell but
    // into two parts of a quadrant cell.
    auto screen = std::make_unique<Screen>();
    // A full-height line, so every row of the picture has it and the row looked at below does not
    // matter.
    for (int y = 0; y < 350; ++y)
        screen->pixels[y][96] = 2;
    TerminalFrame frame;
    PrepareTerminalFrame(frame, 80, 25, true, PictureKind::Quadrants);
    // At this depth the cells hold the terminal's own colour numbers, not RGB, which is why
    // AnsiOfTextColour gives what is expected.
    ComposeSymbolScreen(screen->pixels, screen->palette, ColourDepth::Ansi16,
                        PictureKind::Quadrants, frame);
    const PictureArea area = PictureAreaFor(80, 25);
    // Column 96 of 640 in 134 parts: part 20, the left of cell 10.
    const TerminalCell& cell = CellAt(frame, area.left + 10, area.top + 12);
    // Part 20 covers pixels 95 to 99 and is even, so the line fills the left half of the cell from
    // top to bottom. The line is the foreground and black the background, not the other way round.
    EXPECT_EQ(cell.glyph, U'\u258C');
    EXPECT_EQ(cell.foreground, AnsiOfTextColour(2));
    EXPECT_EQ(cell.background, AnsiOfTextColour(0));
}

// --- Text drawn into a picture.

// KnownScreen with what the BIOS leaves of a write at column 10 of row 24,
// yellow on red (0x4E): "Press", four full blocks, four blanks. Its palette
// shows colour 14 dark and colour 4 as red, so only the text colours make it
// yellow on red.
constexpr const char* DrawnText = "Press\xDB\xDB\xDB\xDB    ";
// The same writing held twice: as pixels in the screen and as characters in text. The composers
// get both and must make them agree.
struct PictureWithText {
    std::unique_ptr<Screen> screen = KnownScreen();
    GraphicsText text = {};
};
std::unique_ptr<PictureWithText> KnownScreenWithText() {
    auto p = std::make_unique<PictureWithText>();
    for (int i = 0; DrawnText[i] != '\0'; ++i) {
        // Where char is signed, 0xDB is negative and could not serve as an index into the font.
        const uint8_t character = static_cast<uint8_t>(DrawnText[i]);
        // Row 23 and column 9 count from 0. With 13 characters the text fills columns 9 to 21.
        PutGraphicsText(p->text, 23, 9 + i, character, 0x4E);
        // Draws the glyph as the pixels of an 8x14 cell, the highest bit of each font byte
        // leftmost. The colours 14 and 4 are the two halves of 0x4E, so pixels and attribute
        // agree.
        for (int line = 0; line < 14; ++line)
            for (int x = 0; x < 8; ++x)
                p->screen->pixels[23 * 14 + line][(9 + i) * 8 + x] =
                    (Font8x14[character][line] & (0x80 >> x)) ? 14 : 4;
    }
    return p;
}

TEST(TerminalGraphicsText, SymbolsShowTheTextAsCharactersInItsColoursThePictureAsItWas) {
    const auto p = KnownScreenWithText();
    for (PictureKind kind :
         {PictureKind::HalfBlocks, PictureKind::Quadrants, PictureKind::Sextants}) {
        // A larger and a smaller terminal as well, where the picture's cells no longer match the
        // 80 text columns one to one.
        for (const CellCount size : {CellCount{80, 25}, CellCount{200, 60}, CellCount{60, 20}}) {
            SCOPED_TRACE(std::string(PictureKindName(kind)) + " " + std::to_string(size.columns));
            // The same picture composed with and without its text, so the difference between the
            // two frames is what the text did.
            TerminalFrame withText, without;
            PrepareTerminalFrame(withText, size.columns, size.rows, true, kind);
            PrepareTerminalFrame(without, size.columns, size.rows, true, kind);
            ComposeSymbolScreen(p->screen->pixels, p->screen->palette, ColourDepth::TrueColour,
                                kind, withText, &p->text);
            ComposeSymbolScreen(p->screen->pixels, p->screen->palette, ColourDepth::TrueColour,
                                kind, without);
            TerminalWriter writer;
            writer.depth = ColourDepth::TrueColour;
            std::string out;
            WriteFrameChanges(writer, withText, out);
            // Reads the bytes the writer sends, so the text is checked as it arrives in a terminal
            // and not only in the frame.
            ScreenModel model(withText.columns, withText.rows);
            model.Apply(out);
            // Escape sequences the model does not know are gathered here, and the writer should
            // send none.
            EXPECT_EQ(model.unknown, "");
            int textRow = -1;
            for (int r = 0; r < model.rows; ++r)
                if (model.Row(r).find("Press\u2588\u2588\u2588\u2588    ") != std::string::npos)
                    textRow = r;
            ASSERT_GE(textRow, 0) << "the text reads as characters";
            // The column is looked for cell by cell. Block characters take several bytes in the
            // row's string, so a position in the string is not a column.
            int left = 0;
            while (left < model.columns && model.At(left, textRow).glyph != U'P')
                ++left;
            for (int i = 0; i < 13; ++i) {
                const TerminalCell& cell = model.At(left + i, textRow);
                EXPECT_EQ(cell.background, 0xAA0000u) << i;
                // Five letters and four full blocks show the foreground. The four blanks after
                // them show only background, so theirs is not checked.
                if (i < 9) {
                    EXPECT_EQ(cell.foreground, 0xFFFF55u) << i;
                }
            }
            // Every other row is the picture as it was.
            for (int r = 0; r < withText.rows; ++r)
                for (int c = 0; c < withText.columns && r != textRow; ++c)
                    ASSERT_EQ(ScreenModel::Seen(CellAt(withText, c, r)),
                              ScreenModel::Seen(CellAt(without, c, r)))
                        << c << "," << r;
        }
    }
}

TEST(TerminalGraphicsText, PixelsShowTheTextInItsColoursWhateverThePalette) {
    const auto p = KnownScreenWithText();
    // The sixel layout serves both kinds here, so the same sample points hold for each.
    const PixelLayout l = PixelLayoutFor(PictureKind::Sixel, 80, 25, 10, 20);
    // The middle of a text cell (0-based column, row 23) in the terminal's pixels.
    const auto middleOf = [&l](const PixelTerminal& t, int column) {
        return t.At(l.left * l.cellWidth + (column * 8 + 4) * l.width / GraphicsWidth,
                    l.top * l.cellHeight + (23 * 14 + 7) * l.height / GraphicsHeight);
    };
    const auto near = [](uint32_t got, uint32_t want) {
        for (int shift = 0; shift <= 16; shift += 8)
            if (std::abs(static_cast<int>((got >> shift) & 0xFF) -
                         static_cast<int>((want >> shift) & 0xFF)) > SixelTolerance)
                return false;
        return true;
    };
    for (PictureKind kind : {PictureKind::Sixel, PictureKind::Kitty}) {
        SCOPED_TRACE(PictureKindName(kind));
        PixelScreen shown;
        std::string out;
        WritePixelChanges(shown, kind, p->screen->pixels, p->screen->palette, l, out, &p->text);
        PixelTerminal t(80, 25, 10, 20);
        t.Apply(out);
        // The text starts at column 9, so column 15 is the second full block and column 20 the
        // third blank. Both are of one colour throughout, and scaling cannot blur the sample.
        EXPECT_TRUE(near(middleOf(t, 15), 0xFFFF55)) << std::hex << middleOf(t, 15);
        EXPECT_TRUE(near(middleOf(t, 20), 0xAA0000)) << std::hex << middleOf(t, 20);
        // The text gone, the picture changes: it goes out again.
        out.clear();
        // Pixels and palette are the same as before. Only the text differs, so the check for
        // changes has to include it.
        const GraphicsText none = {};
        WritePixelChanges(shown, kind, p->screen->pixels, p->screen->palette, l, out, &none);
        EXPECT_NE(out, "");
    }
}

// --- Bounded frames.

TEST(TerminalFrameBound, AHugeTerminalCostsNoMoreThanAPictureWithAllItsDetail) {
    const auto screen = KnownScreen();
    for (PictureKind kind : {PictureKind::HalfBlocks, PictureKind::Quadrants, PictureKind::Sextants,
                             PictureKind::Sixel}) {
        SCOPED_TRACE(PictureKindName(kind));
        TerminalFrame big, huge;
        // Two sizes far beyond any useful detail; both must be cut to the same frame.
        PrepareTerminalFrame(big, 4000, 2000, true, kind);
        PrepareTerminalFrame(huge, 20000, 20000, true, kind);
        EXPECT_EQ(big.columns, huge.columns);
        EXPECT_EQ(big.rows, huge.rows);
        EXPECT_LE(static_cast<long>(huge.columns) * huge.rows, 640L * 175);
        EXPECT_EQ(huge.originColumn, (20000 - huge.columns) / 2) << "in the middle";
        EXPECT_EQ(huge.originRow, (20000 - huge.rows) / 2);
        // Sixel pictures are not made of symbols, so for them only the frame's size and place are
        // checked.
        if (kind == PictureKind::Sixel) continue;
        ComposeSymbolScreen(screen->pixels, screen->palette, ColourDepth::TrueColour, kind, big);
        ComposeSymbolScreen(screen->pixels, screen->palette, ColourDepth::TrueColour, kind, huge);
        EXPECT_TRUE(big.cells == huge.cells) << "the same picture";
        // Drawn where the terminal shows it: a screen model of the frame's
        // size, shifted by its origin, sees the same cells.
        TerminalWriter writer;
        writer.depth = ColourDepth::TrueColour;
        std::string out;
        WriteFrameChanges(writer, huge, out);
        // The first cursor move must follow the clearing directly; the 4 added below is the length
        // of that sequence.
        const std::size_t clear = out.find("\x1b[2J");
        ASSERT_NE(clear, std::string::npos);
        int row = 0, column = 0;
        ASSERT_EQ(std::sscanf(out.c_str() + clear + 4, "\x1b[%d;%dH", &row, &column), 2);
        // The row sent counts from 1 and the origin from 0, so the first row of the frame is
        // originRow + 1 and the last originRow + rows. The same goes for the columns.
        EXPECT_GT(row, huge.originRow);
        EXPECT_LE(row, huge.originRow + huge.rows);
        EXPECT_GT(column, huge.originColumn);
        EXPECT_LE(column, huge.originColumn + huge.columns);
    }
    // The text screen sits in the middle as 80x25 cells.
    TerminalFrame text;
    PrepareTerminalFrame(text, 20000, 20000, false, PictureKind::Quadrants);
    EXPECT_EQ(text.columns, 80);
    EXPECT_EQ(text.rows, 25);
    EXPECT_EQ(text.originColumn, (20000 - 80) / 2);
}

TEST(TerminalFrameBound, AFrameAtAnOriginDrawsThereAndItsCursorToo) {
    // Two bytes for each cell, the character and then its attribute, as in a text page of video
    // memory.
    uint8_t page[ScreenColumns * ScreenRows * 2];
    for (int i = 0; i < ScreenColumns * ScreenRows; ++i) {
        page[2 * i] = static_cast<uint8_t>('A' + i % 26);
        page[2 * i + 1] = 0x17;
    }
    TextScreen text;
    text.cells = page;
    text.cursorColumn = 3;
    text.cursorRow = 2;
    TerminalFrame frame;
    // A text screen of 80x25 in 100x31 cells begins at column (100 - 80) / 2 = 10 and row (31 -
    // 25) / 2 = 3.
    PrepareTerminalFrame(frame, 100, 31, false, PictureKind::Quadrants);
    ComposeTextScreen(text, ColourDepth::Ansi16, frame);
    TerminalWriter writer;
    std::string out;
    WriteFrameChanges(writer, frame, out);
    ScreenModel model(100, 31);
    model.Apply(out);
    EXPECT_EQ(model.Row(3).substr(10, 5), "ABCDE");
    // The cursor lies at 3,2 in the text screen and so at 10 + 3, 3 + 2 in the terminal.
    EXPECT_EQ(model.column, 13);
    EXPECT_EQ(model.row, 5);
    // A changed cell goes to its place in the terminal.
    page[0] = 'z';
    PrepareTerminalFrame(frame, 100, 31, false, PictureKind::Quadrants);
    ComposeTextScreen(text, ColourDepth::Ansi16, frame);
    out.clear();
    // The same writer as before: it knows what it last drew and sends only what differs. The model
    // keeps its old contents, so a cell sent to the wrong place would leave the A standing.
    WriteFrameChanges(writer, frame, out);
    model.Apply(out);
    EXPECT_EQ(model.Row(3).substr(10, 5), "zBCDE");
    EXPECT_EQ(model.unknown, "");
}

// --- The terminal's answers, as real terminals gave them.

struct AnswerCase {
    const char* terminal;
    std::vector<std::string> reads; // the answer as it came, read by read
    // The value of the TMUX variable, or null outside tmux.
    const char* tmux;
    const char* term;
    bool sixel, kitty;
    int cellWidth, cellHeight;
    PictureKind chosen;
};

// In the attributes, ESC[? to c, a 4 after the first number means sixel. ESC[6;20;10t gives the
// cell's height before its width, so it stands for cells of 10x20, and ESC[4 gives the window in
// the same order.
const AnswerCase answerCases[] = {
    // xterm 379 as Debian starts it: no sixel, no pixel sizes (window
    // operations are off), the kitty query ignored.
    {"xterm",
     {"\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c"},
     nullptr,
     "xterm",
     false,
     false,
     0,
     0,
     PictureKind::Quadrants},
    // xterm -ti vt340.
    {"xterm as a VT340",
     {"\x1b[?63;1;2;4;6;9;15;16;22;28c"},
     nullptr,
     "xterm",
     true,
     false,
     0,
     0,
     PictureKind::Sixel},
    // xterm with window operations allowed, the answer cut by the reads.
    {"xterm as a VT340, pixel sizes, cut up",
     {"\x1b[4;500;8", "00t\x1b[6;20;10t\x1b[?63;1;2;4;6;9;15;1", "6;22;28c"},
     nullptr,
     "xterm",
     true,
     false,
     10,
     20,
     PictureKind::Sixel},
    // tmux 3.3a in that xterm answers for itself: no sixel through it.
    {"tmux",
     {"\x1b[?1;2c"},
     "/tmp/tmux-0/default,1,0",
     "screen",
     false,
     false,
     0,
     0,
     PictureKind::Quadrants},
    // kitty: the graphics query answered, then its attributes.
    {"kitty",
     {"\x1b_Gi=31;OK\x1b\\\x1b[4;1000;1600t\x1b[6;20;10t\x1b[?62;c"},
     nullptr,
     "xterm-kitty",
     false,
     true,
     10,
     20,
     PictureKind::Kitty},
    // A kitty reply seen through a multiplexer is not used.
    {"kitty under screen",
     {"\x1b_Gi=31;OK\x1b\\\x1b[?62;4c"},
     nullptr,
     "screen",
     true,
     true,
     0,
     0,
     PictureKind::Sixel},
    // An error answer to the query (a terminal that knows the protocol, not the format).
    {"kitty query refused",
     {"\x1b_Gi=31;EINVAL:bad format\x1b\\\x1b[?62;c"},
     nullptr,
     "xterm",
     false,
     false,
     0,
     0,
     PictureKind::Quadrants},
    // The Linux console: half blocks only.
    {"linux console", {"\x1b[?6c"}, nullptr, "linux", false, false, 0, 0, PictureKind::HalfBlocks},
};

class TerminalAnswerParsing : public testing::TestWithParam<AnswerCase> {};

TEST_P(TerminalAnswerParsing, GivesWhatTheTerminalCanDraw) {
    const AnswerCase& c = GetParam();
    TerminalAnswers answers;
    // pending carries a sequence cut off at the end of one read over to the next, so the same
    // string must be passed each time. typed gathers whatever is no answer.
    std::string pending, typed;
    for (const std::string& read : c.reads)
        ParseTerminalAnswers(read, answers, pending, typed);
    // Every recorded answer ends with the attributes, the one reply that all these terminals give.
    EXPECT_TRUE(answers.attributes);
    EXPECT_EQ(answers.sixel, c.sixel);
    EXPECT_EQ(answers.kitty, c.kitty);
    EXPECT_EQ(answers.cellWidth, c.cellWidth);
    EXPECT_EQ(answers.cellHeight, c.cellHeight);
    EXPECT_EQ(typed, "") << "no keys out of an answer";
    EXPECT_EQ(pending, "");
    const TerminalCapabilities caps = CapabilitiesFor(nullptr, c.term, c.tmux);
    // Under screen the kitty answer is noted but not used, and the choice falls to sixel. With
    // neither picture protocol it falls to the symbols that TERM allows.
    EXPECT_EQ(ChoosePictureKind(caps, answers), c.chosen);
}

INSTANTIATE_TEST_SUITE_P(RecordedAnswers, TerminalAnswerParsing, testing::ValuesIn(answerCases),
                         [](const testing::TestParamInfo<AnswerCase>& info) {
                             std::string name;
                             for (const char* p = info.param.terminal; *p; ++p)
                                 if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                             return name;
                         });

TEST(TerminalAnswers, WhoIsAskedAndWhatPassesAMultiplexer) {
    struct Case {
        const char* term;
        const char* tmux;
        // asked tells whether questions may be sent at all. multiplexed is true for a TMUX
        // variable or for a TERM that begins with tmux or screen.
        bool asked, multiplexed;
        PictureKind symbols;
    };
    const Case cases[] = {
        {"xterm-256color", nullptr, true, false, PictureKind::Quadrants},
        {"xterm-256color", "/tmp/tmux-0/default,7,0", true, true, PictureKind::Quadrants},
        {"tmux-256color", nullptr, true, true, PictureKind::Quadrants},
        {"screen.xterm-256color", nullptr, true, true, PictureKind::Quadrants},
        {"linux", nullptr, false, false, PictureKind::HalfBlocks},
        {"dumb", nullptr, false, false, PictureKind::HalfBlocks},
        {nullptr, nullptr, false, false, PictureKind::HalfBlocks},
    };
    for (const Case& c : cases) {
        const TerminalCapabilities caps = CapabilitiesFor(nullptr, c.term, c.tmux);
        // A std::string must not be made from a null pointer, and the last case has no TERM.
        const std::string what = c.term ? c.term : "(no TERM)";
        EXPECT_EQ(caps.mayAnswer, c.asked) << what;
        EXPECT_EQ(caps.multiplexed, c.multiplexed) << what;
        EXPECT_EQ(caps.symbols, c.symbols) << what;
    }
}

TEST(TerminalAnswers, KeysTypedAmongTheAnswersAreKept) {
    TerminalAnswers answers;
    std::string pending, typed;
    ParseTerminalAnswers("a\x1b[A", answers, pending, typed);
    ParseTerminalAnswers("\x1b[?63;4cb\x1b", answers, pending, typed);
    EXPECT_TRUE(answers.sixel);
    // The cursor key's ESC[A looks like the start of an answer but is none, so it is kept whole
    // and in its order between the a and the b.
    EXPECT_EQ(typed, "a\x1b[Ab");
    EXPECT_EQ(pending, "\x1b") << "an Esc at the end waits for what follows";
}

TEST(TerminalAnswers, WindowSizeGivesTheCellSize) {
    TerminalAnswers answers;
    answers.windowWidth = 800;
    answers.windowHeight = 500;
    int w = 0, h = 0;
    // No cell size was reported, so it comes from the window: 800 / 80 = 10 and 500 / 25 = 20.
    CellSizeOf(answers, TerminalSize{80, 25, 0, 0}, w, h);
    EXPECT_EQ(w, 10);
    EXPECT_EQ(h, 20);
    // The kernel's pixel size follows a resize and goes first.
    CellSizeOf(answers, TerminalSize{100, 25, 700, 350}, w, h);
    // 700 / 100 = 7 and 350 / 25 = 14, although answers still holds the window of 800x500.
    EXPECT_EQ(w, 7);
    EXPECT_EQ(h, 14);
    CellSizeOf(TerminalAnswers{}, TerminalSize{80, 25, 0, 0}, w, h);
    // The 7 from the call before must not stay in place: an unknown size is written as 0, which
    // PixelLayoutFor takes as cells of 8x16.
    EXPECT_EQ(w, 0) << "not known";
}

// A pseudo-terminal with the front end's side on the slave, raw.
struct Pty : PseudoTerminal {
    Pty() { Open(0, 0, true); }
    // The request for the attributes, ESC[c, is the last of the questions, so reading up to it
    // takes in all of them.
    std::string ReadQuestions() const { return ReadUntil("\x1b[c", 5000); }
};

TEST(TerminalAsking, ASilentTerminalTimesOutCleanly) {
    Pty pty;
    ASSERT_GE(pty.master, 0);
    std::string typed;
    // Nobody answers on the master side, so the call has to end by its limit of 100.
    const TerminalAnswers answers = AskTerminal(
        pty.slave, pty.slave, 100, true, ColourQuestions::CapabilityAndReadBack, false, typed);
    EXPECT_FALSE(answers.attributes);
    EXPECT_FALSE(answers.sixel);
    EXPECT_FALSE(answers.kitty);
    EXPECT_EQ(typed, "");
    // The questions were sent in full even though no answer came.
    EXPECT_EQ(pty.ReadQuestions(), TerminalQuestions());
    TerminalCapabilities caps = CapabilitiesFor(nullptr, "xterm-256color");
    EXPECT_EQ(ChoosePictureKind(caps, answers), PictureKind::Quadrants);
}

TEST(TerminalAsking, AnAnsweringTerminalIsHeardOut) {
    Pty pty;
    ASSERT_GE(pty.master, 0);
    // Plays the terminal while AskTerminal waits on the other side; one thread could not do both.
    std::thread terminal([&] {
        // Waits for the questions, so the answer does not come before them. If none arrive the
        // thread ends and the checks below fail.
        if (pty.ReadQuestions().empty()) return;
        // The q in front stands for a key pressed while the question was under way.
        const char answer[] = "q\x1b[4;350;640t\x1b[?63;1;2;4;6;9;15;16;22;28c";
        // One byte less than the array, so the closing null is not sent as a key.
        [[maybe_unused]] ssize_t n = write(pty.master, answer, sizeof answer - 1);
    });
    std::string typed;
    // Generous: the thread answers at once; the limit only keeps a broken
    // test from hanging.
    const TerminalAnswers answers =
        AskTerminal(pty.slave, pty.slave, 20000, false, ColourQuestions::None, false, typed);
    // Must come before the checks: the thread uses pty, and leaving the test with it still
    // joinable would end the whole program.
    terminal.join();
    EXPECT_TRUE(answers.attributes);
    EXPECT_TRUE(answers.sixel);
    // 640 is the second number of ESC[4;350;640t, since the height comes first.
    EXPECT_EQ(answers.windowWidth, 640);
    EXPECT_EQ(typed, "q");
    EXPECT_EQ(TerminalQuestions(false).find("\x1b_G"), std::string::npos)
        << "no kitty question through a multiplexer";
}

// --- The setting.

TEST(TerminalGraphicsSetting, TakesEachKindAndRefusesOthersClearly) {
    struct Case {
        const char* value;
        bool ok, automatic;
        PictureKind kind;
    };
    // Unset, empty and "auto" all mean automatic. Upper and lower case are alike, "symbols" is
    // another name for quadrants, and a blank at the end makes a value unknown.
    const Case cases[] = {
        {nullptr, true, true, PictureKind::Quadrants},
        {"", true, true, PictureKind::Quadrants},
        {"auto", true, true, PictureKind::Quadrants},
        {"kitty", true, false, PictureKind::Kitty},
        {"Sixel", true, false, PictureKind::Sixel},
        {"sextants", true, false, PictureKind::Sextants},
        {"quadrants", true, false, PictureKind::Quadrants},
        {"symbols", true, false, PictureKind::Quadrants},
        {"HALFBLOCKS", true, false, PictureKind::HalfBlocks},
        {"iterm", false, true, PictureKind::Quadrants},
        {"sixel ", false, true, PictureKind::Quadrants},
    };
    for (const Case& c : cases) {
        // New for each case, so a choice made by one value cannot pass as the result of the next.
        Settings s;
        std::string error;
        EXPECT_EQ(LoadSettingsWith({{"VPC_TERMINAL_GRAPHICS", c.value}}, s, error), c.ok)
            << c.value;
        const PictureChoice choice = s.frontEnds.terminalGraphics;
        // Checked for refused values too: after an error the setting stays automatic instead of
        // holding half a choice.
        EXPECT_EQ(choice.automatic, c.automatic) << c.value;
        if (c.ok) {
            EXPECT_EQ(choice.kind, c.kind) << c.value;
        } else {
            // The message has to name the variable, so the user knows which setting to correct.
            EXPECT_NE(error.find("VPC_TERMINAL_GRAPHICS"), std::string::npos);
        }
    }
    Settings s;
    std::string error;
    const std::string huge(10000, 'x');
    EXPECT_FALSE(LoadSettingsWith({{"VPC_TERMINAL_GRAPHICS", huge.c_str()}}, s, error));
    EXPECT_LT(error.size(), 200u) << "the value is shortened in the message";
}

} // namespace
