// What the window shows for the machine's screen, and where it goes in the window.
#include "platform/display/inner/window_compose.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "platform/base/adapter_look.h"
#include "platform/fonts/font8x14.h"
#include "platform/host/settings.h"
#include "testkit/testing.h"

namespace {

// A composed picture, row after row without padding. The vector has its full size before
// ComposeWindowScreen is handed its bare pointer, so that call has room for the whole screen.
struct Composed {
    std::vector<uint32_t> pixels = std::vector<uint32_t>(GraphicsWidth * GraphicsHeight);
    // Has no bounds check: x must stay below GraphicsWidth and y below GraphicsHeight. The corner
    // At(639, 349) reads element 349 * 640 + 639 = 223999, the last one.
    uint32_t At(int x, int y) const { return pixels[y * GraphicsWidth + x]; }
    // The 8 pixels of one scan line of a text cell (0-based column and row).
    std::vector<uint32_t> CellLine(int column, int row, int line) const {
        const uint32_t* start = &pixels[(row * 14 + line) * GraphicsWidth + column * 8];
        return {start, start + 8};
    }
};

// The starting point of the text cases: each cell is written, so what a case then finds comes from
// its own Put calls and cursor fields.
WindowScreen BlankText(uint8_t attribute = 0x07) {
    WindowScreen s;
    s.displayMode = ColourTextMode;
    // A cell is two bytes, the character first and its attribute after it.
    for (int i = 0; i < ScreenColumns * ScreenRows; ++i) {
        s.cells[i * 2] = ' ';
        s.cells[i * 2 + 1] = attribute;
    }
    s.cursorShape = 0x2000; // no cursor unless a case puts one
    return s;
}

// Column and row count from 0, as in CellLine, so a case can use the same pair to write a cell and
// to look at it. Neither is checked against the screen's size.
void Put(WindowScreen& s, int column, int row, uint8_t character, uint8_t attribute) {
    s.cells[(row * ScreenColumns + column) * 2] = character;
    s.cells[(row * ScreenColumns + column) * 2 + 1] = attribute;
}

// The phase holds the blinking characters' state first and the cursor's second. Cases about
// blinking or the cursor pass both; the others use a steady screen, where the default makes no
// difference.
Composed Compose(const WindowScreen& s, AdapterPhase phase = {}) {
    Composed c;
    ComposeWindowScreen(s, phase, c.pixels.data());
    return c;
}

// Eight equal pixels, to compare with a CellLine. The round brackets matter: with braces the
// vector would hold two elements, 8 and the colour.
std::vector<uint32_t> Solid(uint32_t colour) {
    return std::vector<uint32_t>(8, colour);
}

// The attribute's low four bits are the ink and the bits above them the background: 0x4E is ink 14
// on 4. Every pixel of the cell is compared with the font, so a shifted or mirrored glyph fails.
TEST(WindowCompose, TextCellsShowTheirGlyphInTheirColours) {
    WindowScreen s = BlankText(0x1F);
    Put(s, 10, 5, 'A', 0x4E); // yellow on red
    const Composed c = Compose(s);
    for (int line = 0; line < 14; ++line)
        for (int x = 0; x < 8; ++x) {
            // The top bit of a font byte is the leftmost pixel: x = 0 tests 0x80 and x = 7 tests
            // 0x01.
            const bool ink = Font8x14['A'][line] & (0x80 >> x);
            EXPECT_EQ(c.CellLine(10, 5, line)[x], TextColourRgb(ink ? 14 : 4))
                << "line " << line << " pixel " << x;
        }
    // A blank has no ink, so the whole line is the background of 0x1F, colour 1. It also shows
    // that the glyph did not spill into the next cell.
    EXPECT_EQ(c.CellLine(11, 5, 7), Solid(TextColourRgb(1))) << "the blank beside it";
}

TEST(WindowCompose, BlinkingCharactersHideInTheOffPhaseOnly) {
    // Bit 7 of the attribute means blinking and is no part of the background: 0x8E is ink 14 on 0,
    // not on 8. The full block 0xDB inks its whole cell, so one scan line is enough to tell shown
    // from hidden.
    WindowScreen s = BlankText();
    Put(s, 0, 0, 0xDB, 0x8E); // a blinking yellow full block on black
    Put(s, 1, 0, 0xDB, 0x0E); // the same, steady
    EXPECT_EQ(Compose(s, {true, true}).CellLine(0, 0, 6), Solid(TextColourRgb(14)));
    EXPECT_EQ(Compose(s, {false, true}).CellLine(0, 0, 6), Solid(TextColourRgb(0)));
    EXPECT_EQ(Compose(s, {false, true}).CellLine(1, 0, 6), Solid(TextColourRgb(14)));
}

// The shape's high byte is the first scan line and its low byte the last, both included. The cell
// under the cursor is blank, so ink found in it can only be the cursor's.
TEST(WindowCompose, TheCursorTakesItsScanLinesAndTheCellsInk) {
    struct Case {
        uint16_t shape;
        int first, last; // lines drawn, first > last for none
    };
    const Case cases[] = {
        {0x0C0D, 12, 13},                   // the underline of a colour adapter
        {0x000D, 0, 13},                    // a full block
        {0x0607, 6, 7},   {0x0B1F, 11, 13}, // an end past the cell stops at its last line
        {0x2000, 1, 0},                     // the BIOS's "no cursor" bit
        {0x0D0C, 1, 0},                     // a start below the end
    };
    for (const Case& k : cases) {
        WindowScreen s = BlankText(0x1A); // light green on blue
        s.cursorColumn = 3;
        s.cursorRow = 2;
        s.cursorShape = k.shape;
        const Composed shown = Compose(s, {true, true});
        // The same screen with only the cursor's phase turned off, so a difference between the two
        // pictures is the cursor alone.
        const Composed hidden = Compose(s, {true, false});
        for (int line = 0; line < 14; ++line) {
            const bool cursor = line >= k.first && line <= k.last;
            EXPECT_EQ(shown.CellLine(3, 2, line), Solid(TextColourRgb(cursor ? 10 : 1)))
                << "shape " << std::hex << k.shape << std::dec << " line " << line;
            EXPECT_EQ(hidden.CellLine(3, 2, line), Solid(TextColourRgb(1)))
                << "the off phase shows no cursor";
        }
    }
}

// Monochrome attributes choose a look, not a colour: ink 1 would be blue in colour text, but here
// it comes out as the normal 7.
TEST(WindowCompose, MonochromeTextShowsTheMonochromeLooks) {
    WindowScreen s = BlankText(0x07);
    s.displayMode = MonoTextMode;
    Put(s, 0, 0, 0xDB, 0x0F); // bright
    Put(s, 1, 0, 0xDB, 0x01); // underlined normal
    // The blank has no ink, so the line read from this cell is its background, which reverse makes
    // 7.
    Put(s, 2, 0, ' ', 0x70);  // reverse
    const Composed c = Compose(s);
    EXPECT_EQ(c.CellLine(0, 0, 5), Solid(TextColourRgb(15)));
    EXPECT_EQ(c.CellLine(1, 0, 5), Solid(TextColourRgb(7)));
    EXPECT_EQ(c.CellLine(2, 0, 5), Solid(TextColourRgb(7)));
}

// A frame pixel is an index into the palette, and the palette's entry is the hardware colour
// shown: pixel 5 becomes entry 63, which is white. Pixel (320, 175) is never set, so the last
// check counts on a new screen's frame holding zeros.
TEST(WindowCompose, GraphicsGoThroughThePalette) {
    WindowScreen s;
    s.displayMode = EgaGraphicsMode;
    std::memcpy(s.palette, StandardPalette, sizeof s.palette);
    s.palette[0] = 1;  // a blue background
    s.palette[5] = 63; // colour 5 shown white
    // The frame is indexed by row and then by column, the other way round from At(x, y). The far
    // corner would catch a swap.
    s.frame[349][639] = 5;
    s.frame[0][0] = 2;
    const Composed c = Compose(s);
    EXPECT_EQ(c.At(639, 349), 0xFFFFFFu);
    EXPECT_EQ(c.At(0, 0), HardwareColourRgb(StandardPalette[2]));
    EXPECT_EQ(c.At(320, 175), HardwareColourRgb(1));
}

TEST(WindowCompose, TextDrawnIntoAPictureShowsInTheTextColoursThePictureInItsPalette) {
    auto s = std::make_unique<WindowScreen>();
    s->displayMode = EgaGraphicsMode;
    std::memcpy(s->palette, StandardPalette, sizeof s->palette);
    // These two entries differ from the text colours 14 and 4, so text wrongly sent through the
    // palette would come out dark on black and fail the check below.
    s->palette[14] = 6; // where the prompt's yellow would be, a dark colour
    s->palette[4] = 0;  // and its red, black
    for (auto& row : s->frame)
        for (uint8_t& p : row)
            p = 4;
    // As the BIOS leaves "Hi" at column 10 of row 24: glyphs of 14 over 4.
    for (int i = 0; i < 2; ++i)
        PutGraphicsText(s->text, 23, 9 + i, "Hi"[i], 0x4E);
    // PutGraphicsText above counts rows and columns from 0 and PixelsShowText from 1, so (23, 9)
    // there and (10, 24) here are the same cell.
    const Composed c = Compose(*s);
    EXPECT_TRUE(PixelsShowText(c.pixels.data(), 10, 24, "Hi", 0xFFFF55, 0xAA0000));
    // Pixel 71 is the last one left of the text, which starts at 9 * 8 = 72. The picture's 4 goes
    // through palette entry 4, which is 0, so black here means the text's red stayed within its
    // cells.
    EXPECT_EQ(c.At(9 * 8 - 1, 23 * 14), 0u) << "the picture beside it";
    EXPECT_EQ(c.At(10 * 8, 24 * 14), 0u) << "the picture below it";
}

TEST(WindowCompose, AScreenIsTakenAgainOnlyWhenWhatItShowsChanged) {
    // A fresh machine's record, filled the way the BIOS leaves it.
    auto machine = std::make_unique<Machine>();
    Machine& m = *machine;
    m.displayMode = ColourTextMode;
    m.cursorShape = 0x0607;
    WindowScreen s;
    // The first take only fills s, so its answer is not checked. Later calls compare with what the
    // one before stored, which makes the order of the steps below part of the test.
    TakeWindowScreen(m, s);
    EXPECT_FALSE(TakeWindowScreen(m, s)) << "nothing changed";
    // Flipping a bit changes the attribute whatever its value was; storing a fixed value might
    // change nothing.
    TextCell(m, 1, 1)[1] ^= 1; // an attribute of the page shown
    EXPECT_TRUE(TakeWindowScreen(m, s));
    m.cursorColumn[0] = 5;
    EXPECT_TRUE(TakeWindowScreen(m, s));
    m.cursorShape = 0x2000;
    EXPECT_TRUE(TakeWindowScreen(m, s));
    EXPECT_FALSE(TakeWindowScreen(m, s));
    m.displayMode = EgaGraphicsMode;
    EXPECT_TRUE(TakeWindowScreen(m, s)) << "a mode switch";
    EXPECT_FALSE(TakeWindowScreen(m, s));
    m.frame[100][100] = 3;
    EXPECT_TRUE(TakeWindowScreen(m, s));
    m.palette[3] = 9;
    EXPECT_TRUE(TakeWindowScreen(m, s));
    // The column really changes, from 5 to 6, so the answer below shows that the cursor is left
    // out of the comparison in graphics mode.
    m.cursorColumn[0] = 6;
    EXPECT_FALSE(TakeWindowScreen(m, s)) << "graphics mode shows no cursor";
    // Only the text record is written here, not m.frame, so a comparison of frame and palette
    // alone would miss it.
    PutGraphicsText(m.graphicsText, 23, 9, 'P', 0x4E);
    EXPECT_TRUE(TakeWindowScreen(m, s)) << "text drawn into the picture";
    EXPECT_FALSE(TakeWindowScreen(m, s));
}

TEST(WindowCompose, TheAdapterBlinksCharactersAtHalfTheCursorsRate) {
    // 64 frames are two rounds of the characters' blinking and four of the cursor's. At frame 8
    // the cursor is off and the characters are still on; at frame 16 they change places.
    for (uint64_t frame = 0; frame < 64; ++frame) {
        const AdapterPhase phase = AdapterPhaseAt(frame);
        EXPECT_EQ(phase.blinkingShown, frame % 32 < 16) << frame;
        EXPECT_EQ(phase.cursorShown, frame % 16 < 8) << frame;
    }
    WindowScreen s = BlankText();
    EXPECT_FALSE(ScreenBlinks(s)) << "no cursor, nothing blinking";
    // The last cell of the screen, so a search that stops early would miss it.
    Put(s, 79, 24, 'x', 0x87);
    EXPECT_TRUE(ScreenBlinks(s));
    // A fresh screen drops the blinking cell, which leaves the cursor as the only thing that can
    // blink.
    s = BlankText();
    s.cursorShape = 0x0607;
    EXPECT_TRUE(ScreenBlinks(s)) << "the cursor";
}

// What a failure leaves on standard error: the rows as they read, blanks
// and empty rows at the end left out, the PC's characters as UTF-8.
TEST(WindowCompose, TheTextOfAScreenIsItsRowsWithoutTrailingBlanks) {
    WindowScreen s = BlankText();
    const char* const message = "SORRY! You must have EGA";
    for (int i = 0; message[i]; ++i)
        Put(s, 2 + i, 1, static_cast<uint8_t>(message[i]), 0x0E);
    Put(s, 0, 3, 0xC9, 0x07); // a double frame's corner
    Put(s, 1, 3, 0xCD, 0x07);
    Put(s, 2, 3, 0, 0x07); // a cell never written reads as a blank
    Put(s, 3, 3, 'x', 0x07);
    EXPECT_EQ(WindowScreenText(s), "\n  SORRY! You must have EGA\n\n\u2554\u2550 x\n");
    EXPECT_EQ(WindowScreenText(BlankText()), "") << "a blank screen";
    // The cells still hold the message, so the empty result comes from the mode alone.
    s.displayMode = EgaGraphicsMode;
    EXPECT_EQ(WindowScreenText(s), "") << "a graphics screen has no text";
}

TEST(WindowViewport, KeepsFourToThreeAndWholeMultiplesWhereThereIsRoom) {
    struct Case {
        int width, height;
        WindowScale scale;
        WindowViewport expected;
    };
    constexpr WindowScale Integer = WindowScale::Integer, Fit = WindowScale::Fit,
                          Sharp = WindowScale::Sharp;
    // Divisions round down. Fitting 1000x700 gives width 700 * 4 / 3 = 933, height 933 * 3 / 4 =
    // 699 and a left margin of (1000 - 933) / 2 = 33. Integer at 1279x959 has room for 640x480
    // only once, and the margins are 319 and 239.
    const Case cases[] = {
        {640, 480, Integer, {0, 0, 640, 480}},
        {1280, 960, Integer, {0, 0, 1280, 960}},
        {1300, 1000, Integer, {10, 20, 1280, 960}},
        {1279, 959, Integer, {319, 239, 640, 480}},
        {1920, 1080, Integer, {320, 60, 1280, 960}},
        {1920, 1080, Fit, {240, 0, 1440, 1080}},
        {1920, 1080, Sharp, {240, 0, 1440, 1080}},
        {1000, 700, Fit, {33, 0, 933, 699}},
        {1279, 959, Sharp, {0, 0, 1278, 958}},
        {600, 400, Integer, {33, 0, 533, 399}}, // too small for 640x480: fitted
        {400, 600, Integer, {0, 150, 400, 300}},
    };
    for (const Case& k : cases) {
        const WindowViewport v = ViewportFor(k.width, k.height, k.scale);
        EXPECT_EQ(v.x, k.expected.x) << k.width << "x" << k.height;
        EXPECT_EQ(v.y, k.expected.y) << k.width << "x" << k.height;
        EXPECT_EQ(v.width, k.expected.width) << k.width << "x" << k.height;
        EXPECT_EQ(v.height, k.expected.height) << k.width << "x" << k.height;
    }
}

TEST(WindowViewport, TheFirstWindowIsFourToThreeAndFitsTheDesktop) {
    struct Case {
        int desktopWidth, desktopHeight, frameHeight, width, height;
    };
    // The frame's height is taken off the desktop first: 1024 - 30 = 994 still holds 960 lines,
    // but 1024 - 70 = 954 does not, so the size drops to 640x480. With less room than that the
    // window is fitted: 480 - 24 = 456 lines give 608x456.
    const Case cases[] = {
        {1920, 1080, 0, 1280, 960},
        {2560, 1440, 0, 1920, 1440},
        {3840, 2160, 0, 2560, 1920},
        {1280, 1024, 0, 1280, 960},
        {1280, 1024, 30, 1280, 960},
        {1280, 1024, 70, 640, 480}, // the title bar would be off the desktop
        {1024, 768, 0, 640, 480},
        {640, 480, 0, 640, 480},
        {640, 480, 24, 608, 456},
        {600, 400, 0, 533, 399},
    };
    for (const Case& k : cases) {
        const WindowSize size = FirstWindowSize(k.desktopWidth, k.desktopHeight, k.frameHeight);
        EXPECT_EQ(size.width, k.width) << k.desktopWidth << "x" << k.desktopHeight;
        EXPECT_EQ(size.height, k.height) << k.desktopWidth << "x" << k.desktopHeight;
    }
}

TEST(WindowSettings, AreReadAsWordsInAnyCaseAndABadOneIsNamed) {
    struct Case {
        const char *scale, *vsync;
        bool ok;
        WindowScale expected;
        bool synced;
    };
    // A null stands for a variable that is not set, and an empty one gives the same defaults,
    // Sharp and synced. In the rows that fail, the last two fields are not looked at.
    const Case cases[] = {
        {nullptr, nullptr, true, WindowScale::Sharp, true},
        {"", "", true, WindowScale::Sharp, true},
        {"fit", "off", true, WindowScale::Fit, false},
        {"Integer", "ON", true, WindowScale::Integer, true},
        {"SHARP", nullptr, true, WindowScale::Sharp, true},
        {"stretch", nullptr, false, WindowScale::Sharp, true},
        {nullptr, "1", false, WindowScale::Sharp, true},
    };
    for (const Case& k : cases) {
        Settings asked;
        std::string error;
        EXPECT_EQ(LoadSettingsWith({{"VPC_SCALE", k.scale}, {"VPC_VSYNC", k.vsync}}, asked, error),
                  k.ok)
            << (k.scale ? k.scale : "-") << " " << (k.vsync ? k.vsync : "-");
        if (!k.ok) {
            // A failing row sets only one of the two variables, so whether scale is null tells
            // which name and value the error must hold.
            EXPECT_NE(error.find(k.scale ? "VPC_SCALE=stretch" : "VPC_VSYNC=1"), std::string::npos)
                << error;
            continue;
        }
        EXPECT_EQ(asked.frontEnds.window.scale, k.expected);
        EXPECT_EQ(asked.frontEnds.window.vsync, k.synced);
    }
}

TEST(WindowViewport, SharpBlowsUpByTheSmallestWholeMultipleThatCoversTheViewport) {
    struct Case {
        WindowViewport viewport;
        WindowSize expected;
    };
    // Width and height are rounded up separately, to multiples of 640 and 350. For 1440x1080 that
    // is 3 * 640 = 1920 and 4 * 350 = 1400; an exact fit such as 1920x1400 is not raised further.
    const Case cases[] = {
        {{0, 0, 640, 480}, {640, 700}},  {{0, 0, 1280, 960}, {1280, 1050}},
        {{0, 0, 933, 699}, {1280, 700}}, {{0, 0, 1440, 1080}, {1920, 1400}},
        {{0, 0, 400, 300}, {640, 350}},  {{0, 0, 1920, 1400}, {1920, 1400}},
    };
    for (const Case& k : cases) {
        const WindowSize size = SharpPrescaleFor(k.viewport);
        EXPECT_EQ(size.width, k.expected.width) << k.viewport.width << "x" << k.viewport.height;
        EXPECT_EQ(size.height, k.expected.height) << k.viewport.width << "x" << k.viewport.height;
    }
}

TEST(WindowRenderer, ACpuRasteriserIsToldByItsName) {
    struct Case {
        const char* name;
        bool cpu;
    };
    // LLVM in a name is not enough: the AMD card's name has it too and is still a GPU. A missing
    // or empty name counts as no CPU rasteriser.
    const Case cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"Software Rasterizer", true},
        {"Mesa X11 swrast", true},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)", false},
        {"NVIDIA GeForce GTX 1060 6GB/PCIe/SSE2", false},
        {"", false},
        {nullptr, false},
    };
    for (const Case& k : cases)
        EXPECT_EQ(IsSoftwareRasteriser(k.name), k.cpu) << (k.name ? k.name : "(none)");
}

} // namespace
