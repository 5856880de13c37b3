/*
 * Drives the text console as a program would and reads the result back from the machine's screen,
 * so a test sees what was stored or drawn and not what a call claims. The tests share one global
 * machine, which is started afresh for each of them; within a test the window, cursor and
 * attribute carry over from call to call, so the order of calls matters. Cursor places count from
 * 1 inside the window, while the screen readers count from 1 on the whole screen. The graphics
 * tests first fill the picture with one known colour, so that pixels the text should have left
 * alone can be recognised.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "platform/base/adapter_look.h"
#include "platform/display/screenshot.h"
#include "platform/machine/governor.h"
#include "platform/machine/keyboard.h"
#include "platform/video/bios.h"
#include "platform/video/console.h"
#include "platform/video/graphics.h"
#include "testkit/testing.h"

namespace {

class Console : public ::testing::Test {
  protected:
    void SetUp() override { StartTestMachine(); }
};

// Seventeen letters in rows of five make ABCDE, FGHIJ, KLMNO and PQ. The window holds three rows,
// so the fourth pushes ABCDE out at the top.
TEST_F(Console, TextWrapsAtTheWindowEdgeAndScrollsAtItsBottom) {
    SetTextAttribute(0x1E);
    SetTextWindow(10, 5, 14, 7); // 5 columns, 3 rows
    WriteText("ABCDEFGHIJKLMNOPQ");
    EXPECT_EQ(ScreenText(10, 5, 5), "FGHIJ");
    EXPECT_EQ(ScreenText(10, 6, 5), "KLMNO");
    EXPECT_EQ(ScreenText(10, 7, 5), "PQ   ");
    EXPECT_EQ(ScreenAttribute(12, 7), 0x1E); // the scrolled-in row is blank in the text colour
    // Nothing outside the window moved.
    EXPECT_EQ(ScreenText(9, 5, 1), " ");
    // The cells just right of the window and just below it, where a wrap or scroll that missed the
    // edge would leave letters.
    EXPECT_EQ(ScreenText(15, 6, 1), " ");
    EXPECT_EQ(ScreenText(10, 8, 5), "     ");
    // Relative to the window: the third column, after P and Q, of its third row.
    EXPECT_EQ(CursorColumn(), 3);
    EXPECT_EQ(CursorRow(), 3);
}

TEST_F(Console, LineEndsScrollOnlyTheWindow) {
    WriteText("top line");
    SetTextWindow(1, 10, 80, 11);
    WriteLine("one");
    // "two" stands on the window's last row, so its line end scrolls "one" away and leaves row 11
    // free for "three".
    WriteLine("two");
    WriteText("three");
    EXPECT_EQ(ScreenText(1, 1, 8), "top line");
    EXPECT_EQ(ScreenText(1, 10, 5), "two  ");
    EXPECT_EQ(ScreenText(1, 11, 5), "three");
}

TEST_F(Console, AnImpossibleWindowIsIgnored) {
    SetTextWindow(20, 5, 40, 10);
    // A place other than the window's corner, so that a refused window which still sent the cursor
    // home would be noticed.
    MoveCursor(3, 2);
    struct Box {
        int x1, y1, x2, y2;
    };
    // One fault in each box: column 0, row 0, left beyond right, top beyond bottom, column 81 of
    // 80, row 26 of 25.
    for (Box b : {Box{0, 1, 10, 10}, Box{1, 0, 10, 10}, Box{11, 1, 10, 10}, Box{1, 11, 10, 10},
                  Box{1, 1, 81, 10}, Box{1, 1, 10, 26}}) {
        SetTextWindow(b.x1, b.y1, b.x2, b.y2);
        // The origin counts from 0, so a window starting at column 20, row 5 has origin 19, 4.
        EXPECT_EQ(TextWindowOrigin().column, 19);
        EXPECT_EQ(TextWindowOrigin().row, 4);
        EXPECT_EQ(CursorColumn(), 3);
        EXPECT_EQ(CursorRow(), 2);
    }
}

TEST_F(Console, CursorPlacesAreRelativeToTheWindow) {
    SetTextWindow(11, 6, 30, 9);
    EXPECT_EQ(CursorColumn(), 1);
    EXPECT_EQ(CursorRow(), 1);
    MoveCursor(5, 3);
    WriteText("x");
    // Window column 5 and row 3 from a corner at 11, 6: 11 + 5 - 1 = 15 and 6 + 3 - 1 = 8.
    EXPECT_EQ(ScreenText(15, 8, 1), "x");
    EXPECT_EQ(CursorColumn(), 6);
    MoveCursor(21, 1); // past the right edge: ignored
    EXPECT_EQ(CursorColumn(), 6);
    EXPECT_EQ(CursorRow(), 3);
    EXPECT_EQ(TextWindowOrigin().column, 10);
    EXPECT_EQ(TextWindowOrigin().row, 5);
}

TEST_F(Console, ClearingUsesTheTextAttribute) {
    WriteText("keep this text on the line");
    SetTextWindow(5, 1, 12, 3);
    SetTextBackground(4);
    SetTextColor(15);
    // Window column 3 is screen column 7, so clearing runs from there to the window's edge at
    // column 12 and the "xt" beyond it stays.
    MoveCursor(3, 1);
    ClearToEndOfLine();
    EXPECT_EQ(ScreenText(1, 1, 14), "keep t      xt");
    // Background 4 in the high half and colour 15 in the low half make 4F; column 13, outside the
    // window, keeps its 07.
    EXPECT_EQ(ScreenAttribute(7, 1), 0x4F);
    EXPECT_EQ(ScreenAttribute(13, 1), 0x07);
    ClearWindow();
    EXPECT_EQ(ScreenText(5, 1, 8), "        ");
    EXPECT_EQ(ScreenAttribute(5, 3), 0x4F);
    EXPECT_EQ(ScreenText(1, 1, 4), "keep");
    EXPECT_EQ(CursorColumn(), 1);
    EXPECT_EQ(CursorRow(), 1);
}

TEST_F(Console, ColourRulesKeepBlinkAsTheyShould) {
    // A starting attribute, the setter to call and the value to give it, with the attribute
    // expected afterwards. Bit 7 is blink, the next three bits the background and the low four the
    // text colour.
    struct Case {
        uint8_t before;
        bool foreground;
        uint8_t c;
        uint8_t after;
    };
    // Colour 20 on 1E: 20 and 15 is 4, and being 16 or more it sets bit 7, giving 94. Background
    // 10 on 94: 10 and 7 is 2, with bit 7 kept, giving A4.
    const Case cases[] = {
        {0x9E, true, 3, 0x13},    // below 16: blink off
        {0x1E, true, 20, 0x94},   // 16 or more: blink on, colour c and 15
        {0x1E, true, 0x8C, 0x9C}, // high bits beyond blink are dropped
        {0x94, false, 10, 0xA4},  // background c and 7, blink kept
        {0x14, false, 0xFF, 0x74},
    };
    for (const Case& k : cases) {
        SetTextAttribute(k.before);
        if (k.foreground)
            SetTextColor(k.c);
        else
            SetTextBackground(k.c);
        // The casts make the message show numbers; a uint8_t would be streamed as a character.
        EXPECT_EQ(TextAttribute(), k.after) << "from " << int(k.before) << " with " << int(k.c);
    }
}

TEST_F(Console, NumbersAndTextsTakeAFieldWidth) {
    WriteNumber(42, 5);
    WriteText("ab", 4);
    WriteNumber(-7);
    WriteNumber(123456, 2); // a field too narrow never cuts
    // Fields are filled with blanks on the left: three before 42, two before ab. Without a width
    // -7 takes just its two cells, and the last blank checked shows that nothing follows the 6.
    EXPECT_EQ(ScreenText(1, 1, 18), "   42  ab-7123456 ");
}

TEST_F(Console, ReadLineEchoesAndDropsWhatIsBeyondItsCapacity) {
    MoveCursor(1, 3);
    // The keys are queued before ReadLine is called, so it finds the whole line, its Enter
    // included, waiting for it.
    TypeText("abcdef\r");
    EXPECT_EQ(ReadLine(3), "abc");
    EXPECT_EQ(ScreenText(1, 3, 6), "abc   ");
    // ReadLine moves to the next row after Enter, which is why the next line is looked for on row
    // 4.
    EXPECT_EQ(CursorRow(), 4);

    TypeText("xy\bz\r");
    // The backspace takes y out of both the result and the echo, and z lands in its cell.
    EXPECT_EQ(ReadLine(10), "xz");
    EXPECT_EQ(ScreenText(1, 4, 3), "xz ");

    TypeText("q\r"); // no room at all: the typed key is dropped too
    EXPECT_EQ(ReadLine(0), "");
    EXPECT_EQ(ScreenText(1, 5, 2), "  ");
}

TEST_F(Console, TheBellRingsWithoutWritingACell) {
    // Counted from here, so the test does not depend on the machine starting with a count of 0.
    const uint32_t before = TheMachine().bellCount.load();
    WriteChar(7);
    EXPECT_EQ(TheMachine().bellCount.load(), before + 1);
    EXPECT_EQ(ScreenText(1, 1, 1), " ");
    EXPECT_EQ(CursorColumn(), 1);
}

// A wait moves the machine's clock by its length, paced or not, and on the
// tests' clock of its own a minute's wait is read there without being slept.
TEST(ConsoleClock, AWaitMovesTheMachinesClockByItsLength) {
    for (bool paced : {false, true}) {
        SCOPED_TRACE(paced ? "paced" : "unpaced");
        if (paced) {
            StartPacedTestMachine();
        } else {
            StartTestMachine();
            RunOnVirtualTimeOnly();
        }
        // Read after the machine has started, since the differences below must hold the waits and
        // nothing from the start.
        const uint64_t start = VirtualNanoseconds();
        WaitMilliseconds(65535);
        WaitMilliseconds(0);
        EXPECT_EQ(VirtualNanoseconds() - start, 65535'000'000u);
        // What the program did before the wait is paid too, when paced.
        ChargeTime(3'000'000);
        WaitMilliseconds(2);
        // Unpaced, the 3 ms charged do not appear and the clock gains the 2 ms wait; paced, it
        // gains 3 + 2 = 5 ms.
        EXPECT_EQ(VirtualNanoseconds() - start, 65535'000'000u + (paced ? 5'000'000 : 2'000'000));
    }
}

TEST_F(Console, SelectingATextModeBlanksTheScreenAndResetsTheWindow) {
    WriteText("something");
    // Segment 0x100 further on is 0x100 * 16 = 4096 bytes past the visible page, so this cell is
    // never seen but must be blanked as well.
    PokeWord(ColourTextSegment + 0x100, 0, 0x1E41); // built out of sight on page 1
    SetTextWindow(10, 10, 20, 20);
    SelectTextMode(StartupTextMode());
    EXPECT_EQ(ScreenText(1, 1, 9), "         ");
    // 0720 is a blank (20) in the attribute 07.
    EXPECT_EQ(PeekWord(ColourTextSegment + 0x100, 0), 0x0720); // the mode set lost it
    EXPECT_EQ(TextWindowOrigin().column, 0);
    EXPECT_EQ(TextWindowOrigin().row, 0);
    EXPECT_EQ(StartupTextMode(), ColourTextMode);
}

// The console on a machine that is showing graphics, where writing text changes pixels and not
// cells of the text page.
class ConsoleInGraphics : public Console {
  protected:
    // The base SetUp must come first, for graphics opens on the machine it starts. A failed ASSERT
    // here keeps the test body from running on a machine still in text mode.
    void SetUp() override {
        Console::SetUp();
        int16_t driver = DetectDriver, mode = 0;
        OpenGraphics(driver, mode);
        ASSERT_EQ(GraphicsError(), GraphicsOk);
        SetBarFill(1, 5);
        FillBar(0, 0, GraphicsWidth - 1, GraphicsHeight - 1); // a picture all of colour 5
    }
    void TearDown() override { ReturnToTextMode(); }
};

TEST_F(ConsoleInGraphics, TextIsDrawnIntoThePictureInItsColoursOverItsBackground) {
    MoveCursor(10, 24);
    SetTextColor(14);
    SetTextBackground(4);
    WriteText("Pr\xDB ");
    // The full block has every pixel of its cell, the blank none.
    EXPECT_TRUE(GraphicsTextShows(10, 24, "Pr\xDB ", 14, 4));
    EXPECT_EQ(CursorColumn(), 14);
    EXPECT_EQ(CursorRow(), 24);
    // The picture around the text is kept, and the text page is not written.
    for (const auto& [column, row] : {std::pair{9, 24}, {14, 24}, {10, 23}, {10, 25}})
        EXPECT_TRUE(GraphicsTextShows(column, row, "\xDB", 5, 5)) << column << "," << row;
    // The text page is read directly here: blank cells prove that the letters went into the
    // picture alone.
    EXPECT_EQ(ScreenText(10, 24, 4), "    ");
}

// The palette entries for the text's two colours and for the picture are all changed. The text
// must still come out as yellow on red, while the picture follows its entry.
TEST_F(ConsoleInGraphics, TextShowsInTheTextColoursWhateverThePaletteMakesOfItsNumbers) {
    PaletteRecord palette;
    DefaultPalette(palette);
    palette.colours[4] = 2;  // green where red was
    palette.colours[14] = 0; // black where yellow was
    palette.colours[5] = 57; // the picture's colour shows as the palette says
    SetPalette(palette);
    MoveCursor(10, 24);
    SetTextColor(14);
    SetTextBackground(4);
    WriteText("Press");
    const std::vector<uint32_t> shown = RenderScreen(TheMachine());
    EXPECT_TRUE(PixelsShowText(shown.data(), 10, 24, "Press", 0xFFFF55, 0xAA0000));
    EXPECT_EQ(shown[23 * 14 * GraphicsWidth + 8 * 8], HardwareColourRgb(57)) << "beside the text";
}

// The machine remembers which cells of the picture hold text. Each case writes an A, does one
// thing to it and asks whether the cell is still remembered as text.
TEST_F(ConsoleInGraphics, TextStaysTextUntilAModeSetOrABoxOfThePictureCoversIt) {
    // GraphicsTextAt takes the row first and counts from 0, so both places are shifted. The
    // character and attribute are compared too, so a stale or different entry does not pass.
    const auto isText = [](int column, int row) {
        uint8_t character = 0, attribute = 0;
        const bool text =
            GraphicsTextAt(TheMachine().graphicsText, row - 1, column - 1, character, attribute);
        return text && character == 'A' && attribute == 0x4E;
    };
    // The cell at column 3, row 2 covers pixels 16 to 23 across and 14 to 27 down; the cases below
    // are placed by that.
    const auto writeA = [] {
        MoveCursor(3, 2);
        SetTextAttribute(0x4E);
        WriteText("A");
    };
    struct Case {
        const char* what;
        void (*after)();
        bool staysText;
    };
    // The bar starts at 23, 27, the cell's last pixel, and the view area ends at 16, 14, its
    // first, so touching one pixel must be enough. The line crosses the whole cell and still
    // leaves it text. CE is 4E with the blink bit, which draws by exclusive or.
    const Case cases[] = {
        {"a pixel or a line over it",
         [] {
             PlotPixel(17, 15, 9);
             DrawLine(16, 14, 23, 27);
         },
         true},
        {"a bar over one of its pixels",
         [] {
             SetBarFill(1, 2);
             FillBar(23, 27, 40, 40);
         },
         false},
        {"the view area cleared",
         [] {
             SetViewArea(0, 0, 16, 14, true);
             ClearViewArea();
         },
         false},
        {"an image put over it",
         [] {
             std::vector<uint8_t> image(ImageSize(0, 0, 1, 1));
             SaveImage(0, 0, 1, 1, image.data());
             DrawImage(20, 20, image.data(), 0);
         },
         false},
        {"the letter written again exclusive-ored",
         [] {
             SetTextAttribute(0xCE);
             MoveCursor(3, 2);
             WriteText("A");
         },
         false},
        {"graphics opened again",
         [] {
             int16_t d = DetectDriver, mo = 0;
             OpenGraphics(d, mo);
         },
         false},
        {"text mode",
         [] {
             ReturnToTextMode();
             int16_t d = DetectDriver, mo = 0;
             OpenGraphics(d, mo);
         },
         false},
    };
    for (const Case& c : cases) {
        // The view area case leaves a small clipped area behind; without this reset the following
        // cases would draw inside that.
        SetViewArea(0, 0, GraphicsWidth - 1, GraphicsHeight - 1, true);
        writeA();
        // Without this a case expecting false would pass merely because the letter had never been
        // recorded.
        ASSERT_TRUE(isText(3, 2));
        c.after();
        EXPECT_EQ(isText(3, 2), c.staysText) << c.what;
    }
}

TEST_F(ConsoleInGraphics, BlinkExclusiveOrsTheGlyphAndTheTeletypeDrawsInGrey) {
    MoveCursor(1, 1);
    SetTextColor(14 + 16);
    WriteText("\xDB ");
    // Blink does not blink in graphics: the glyph is combined with what lies under it. 5 ^ 14 is
    // 0101 ^ 1110 = 1011, colour 11, and the blank leaves the 5 as it was.
    EXPECT_TRUE(GraphicsTextShows(1, 1, "\xDB ", 5 ^ 14, 5));
    // The BIOS counts rows and columns from 0, so row 4, column 0 is the cell checked below as
    // column 1, row 5.
    VideoSetCursorPosition(0, 4, 0);
    DosWriteChar('Q');
    // Grey 7 on black, although the console's attribute is still the blinking 14 set above.
    EXPECT_TRUE(GraphicsTextShows(1, 5, "Q", 7, 0));
}

TEST(ConsoleMono, AMonochromeMachineWritesAtSegmentB000) {
    // The adapter is chosen in the callback because settings count only before the machine powers
    // on.
    StartTestMachine([](MachineSettings& s) { s.adapter = Adapter::Mono; });
    EXPECT_EQ(StartupTextMode(), MonoTextMode);
    WriteText("M");
    EXPECT_EQ(PeekByte(MonoTextSegment, 0), 'M');
    // The colour segment must stay blank, or the letter was written to both.
    EXPECT_EQ(PeekByte(ColourTextSegment, 0), ' ');
}

} // namespace
