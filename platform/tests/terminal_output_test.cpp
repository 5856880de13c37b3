/*
 * Checks the terminal display code by feeding what it produces back into a model of a terminal. A
 * test fills a text page or a pixel buffer, composes it into a TerminalFrame for a colour depth,
 * and either looks at the frame's cells or hands it to WriteFrameChanges. That call appends escape
 * sequences to a string, which a ScreenModel applies so its cells and cursor can be compared with
 * the frame. A TerminalWriter remembers what it last sent, so one writer, its outputs and one
 * screen must stay together and in order. Other tests check cursor shapes, picture placement,
 * capability choice and the take-over sequences directly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/adapter_look.h"
#include "platform/base/codepage437.h"
#include "platform/display/terminal/inner/caps.h"
#include "platform/display/terminal/inner/compose.h"
#include "platform/display/terminal/inner/output.h"
#include "platform/machine/machine.h"
#include "testkit/terminal_screen_model.h"

namespace {

// Compares the model with the frame cell by cell, passing both sides through Seen so they are
// judged by the same measure. An ASSERT that fails ends only this helper, not the calling test, so
// a loop around it runs on.
void ExpectShows(ScreenModel& screen, const TerminalFrame& frame) {
    // Comes first so that cells are compared only when the model has recorded nothing in unknown.
    ASSERT_EQ(screen.unknown, "");
    for (int r = 0; r < frame.rows; ++r)
        for (int c = 0; c < frame.columns; ++c)
            ASSERT_EQ(ScreenModel::Seen(screen.At(c, r)), ScreenModel::Seen(CellAt(frame, c, r)))
                << "cell at column " << c + 1 << ", row " << r + 1;
    EXPECT_EQ(screen.cursorVisible, frame.cursorVisible);
    // The position matters only for a cursor that shows; a hidden one may be left wherever the
    // last drawing ended.
    if (frame.cursorVisible) {
        EXPECT_EQ(screen.column, frame.cursorColumn);
        EXPECT_EQ(screen.row, frame.cursorRow);
    }
}

// A text page of 80 x 25 cells, filled with one attribute.
struct TextPage {
    // Two bytes per cell, row after row: the character at the even offset, its attribute right
    // after it.
    uint8_t bytes[ScreenColumns * ScreenRows * 2];
    explicit TextPage(uint8_t attribute = 0x07) {
        for (int i = 0; i < ScreenColumns * ScreenRows; ++i) {
            bytes[2 * i] = ' ';
            bytes[2 * i + 1] = attribute;
        }
    }
    // Column and row count from 1 here, while cell and cursor positions elsewhere in these tests
    // count from 0. Put(10, 5, ...) starts at byte (4 * 80 + 9) * 2 = 658. Nothing is clipped:
    // text past column 80 runs on into the next row, and the caller must keep it within the page.
    // A zero byte ends the text, so character 0 can't be placed this way.
    void Put(int column, int row, const char* text, uint8_t attribute) {
        for (int i = 0; text[i]; ++i) {
            // The cast keeps codes from 0x80 up in the range 128 to 255 where plain char is
            // signed.
            bytes[((row - 1) * ScreenColumns + column - 1 + i) * 2] = static_cast<uint8_t>(text[i]);
            bytes[((row - 1) * ScreenColumns + column - 1 + i) * 2 + 1] = attribute;
        }
    }
};

// Builds the frame a text page gives in a terminal of the given size. The cursor is given in page
// cells from 0, not in terminal cells, and the default shape 0x0607 is a visible one. The page
// must outlive the call, because the TextScreen only points at its bytes.
TerminalFrame TextFrame(const TextPage& page, ColourDepth depth, int columns = 80, int rows = 25,
                        int cursorColumn = 0, int cursorRow = 0, uint16_t shape = 0x0607) {
    TerminalFrame frame;
    // Gives the frame its size and blank cells before composing draws into it.
    ClearTerminalFrame(frame, columns, rows);
    TextScreen screen;
    screen.cells = page.bytes;
    screen.cursorColumn = cursorColumn;
    screen.cursorRow = cursorRow;
    screen.cursorShape = shape;
    ComposeTextScreen(screen, depth, frame);
    return frame;
}

TEST(TerminalWriter, FirstFrameDrawsTheWholeScreen) {
    TextPage page(0x1F);
    page.Put(3, 2, "\xc9\xcd\xbb Hello \x10", 0x1E);
    const TerminalFrame frame = TextFrame(page, ColourDepth::Ansi16, 80, 25, 9, 1);
    TerminalWriter writer;
    std::string out;
    WriteFrameChanges(writer, frame, out);
    ScreenModel screen(80, 25);
    screen.Apply(out);
    ExpectShows(screen, frame);
    // Put started at column 3, row 2, which is (2, 1) counted from 0. The eight-bit codes take
    // cells 2 to 4, the blank 5, and "Hel" 6 to 8, so cell 8 holds the first 'l'.
    EXPECT_EQ(screen.At(2, 1).glyph, U'╔');
    EXPECT_EQ(screen.At(8, 1).glyph, U'l');
}

TEST(TerminalWriter, SecondFrameSendsOnlyTheChangedCell) {
    TextPage page(0x07);
    page.Put(1, 1, "Menu", 0x70);
    TerminalWriter writer;
    std::string first;
    // Shape 0x0F0F hides the cursor. Without that the later output would also carry sequences to
    // hide, place and show it, and the exact comparison would fail.
    WriteFrameChanges(writer, TextFrame(page, ColourDepth::Ansi16, 80, 25, 0, 0, 0x0F0F), first);

    page.Put(10, 5, "X", 0x4E); // yellow on red
    std::string second;
    const TerminalFrame changed = TextFrame(page, ColourDepth::Ansi16, 80, 25, 0, 0, 0x0F0F);
    WriteFrameChanges(writer, changed, second);
    // The move names row before column, both from 1. Attribute 0x4E splits into background 4, red,
    // sent as 41, and foreground 14, yellow, sent as 93; the leading 0 drops earlier attributes
    // first.
    EXPECT_EQ(second, "\x1b[5;10H\x1b[0;93;41mX");

    std::string third;
    WriteFrameChanges(writer, changed, third);
    EXPECT_EQ(third, "") << "an unchanged screen sends nothing";

    ScreenModel screen(80, 25);
    screen.Apply(first + second);
    ExpectShows(screen, changed);
}

// Skipping an unchanged cell costs a cursor move, which is longer than one blank. Sending the cell
// again is the shorter way only if its colours match the run around it; otherwise colour changes
// would be needed as well.
TEST(TerminalWriter, ShortUnchangedGapsAreSentAgainOnlyWhereTheyLookTheSame) {
    TextPage page(0x1F);
    TerminalWriter writer;
    std::string first;
    WriteFrameChanges(writer, TextFrame(page, ColourDepth::Ansi16, 80, 25, 0, 0, 0x0F0F), first);
    page.Put(1, 3, "Please make it", 0x1F); // one-blank gaps in the same colours
    page.Put(1, 5, "ab", 0x1F);
    page.Put(3, 5, "-", 0x4E); // unchanged below, in other colours
    std::string second;
    WriteFrameChanges(writer, TextFrame(page, ColourDepth::Ansi16, 80, 25, 0, 0, 0x0F0F), second);
    // Cells 1, 2 and 4 of row 5 change, while the red '-' in cell 3 stays as it was and splits the
    // row into two runs.
    page.Put(1, 5, "xy", 0x1F);
    page.Put(4, 5, "z", 0x1F);
    std::string third;
    const TerminalFrame last = TextFrame(page, ColourDepth::Ansi16, 80, 25, 0, 0, 0x0F0F);
    WriteFrameChanges(writer, last, third);
    EXPECT_NE(second.find("Please make it"), std::string::npos) << "blanks instead of moves";
    // Each cursor move ends in 'H' and the changed text holds no such letter, so the count is the
    // number of moves: one to column 1 and one to column 4.
    EXPECT_EQ(std::count(third.begin(), third.end(), 'H'), 2) << "a move over the red cell";
    ScreenModel screen(80, 25);
    screen.Apply(first + second + third);
    ExpectShows(screen, last);
}

TEST(TerminalWriter, KeepsTheScreenRightOverManyRandomChanges) {
    // Frames that differ in scattered cells, colours and cursor: the
    // terminal must end up showing exactly the last one.
    TextPage page;
    TerminalWriter writer;
    // Must match the depth the frames are composed for, because a cell's colour is an ANSI number
    // or an RGB value depending on it.
    writer.depth = ColourDepth::TrueColour;
    // Larger than the page, so the changes also pass through the centring: (90 - 80) / 2 = 5
    // columns on the left and (27 - 25) / 2 = 1 row on top.
    ScreenModel screen(90, 27);
    uint32_t seed = 12345;
    // Steps the generator, then returns bits 16 to 30, a value from 0 to 32767. The fixed seed and
    // the wrapping 32-bit arithmetic make a failure repeatable.
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
    for (int round = 0; round < 40; ++round) {
        for (int k = 0; k < 30; ++k) {
            const int cell = static_cast<int>(next() % 2000);
            // Writes the byte directly because Put would stop at 0; character codes and attributes
            // from 0 to 255 can turn up, blinking ones included.
            page.bytes[2 * cell] = static_cast<uint8_t>(next() & 0xFF);
            page.bytes[2 * cell + 1] = static_cast<uint8_t>(next() & 0xFF);
        }
        // Hidden in rounds 0, 3, 6 and so on, a full block otherwise, so the cursor is switched
        // off and on again along the way.
        const uint16_t shape = (round % 3 == 0) ? 0x2000 : 0x000D;
        const TerminalFrame frame =
            TextFrame(page, writer.depth, 90, 27, static_cast<int>(next() % 80),
                      static_cast<int>(next() % 25), shape);
        std::string out;
        WriteFrameChanges(writer, frame, out);
        screen.Apply(out);
        // Checked after each round, since writer and screen carry their state forward and a
        // mistake shows up close to the change that caused it.
        ExpectShows(screen, frame);
    }
}

TEST(TerminalWriter, InvalidatedWriterRedrawsEverything) {
    TextPage page;
    page.Put(1, 1, "A", 0x07);
    TerminalWriter writer;
    std::string out;
    WriteFrameChanges(writer, TextFrame(page, ColourDepth::Ansi16), out);
    // The page is the same as before, so without this call the second output would be empty.
    InvalidateTerminalWriter(writer);
    out.clear();
    WriteFrameChanges(writer, TextFrame(page, ColourDepth::Ansi16), out);
    // The reset and the hide sequence are 4 + 6 = 10 characters, so the clear must follow them
    // directly. Resetting first matters because many terminals erase with the current background
    // colour. If both searches failed, npos + 10 would wrap to 9 and still not equal npos.
    EXPECT_EQ(out.find("\x1b[2J"), out.find("\x1b[0m\x1b[?25l") + 10);
    ScreenModel screen(80, 25);
    screen.At(0, 0).glyph = U'Z'; // whatever the terminal showed before
    screen.Apply(out);
    EXPECT_EQ(screen.At(0, 0).glyph, U'A');
}

// The sixteen text colours: foreground 0..15 and background 0..7.
struct ColourCase {
    uint8_t colour;
    // The same colour in ANSI order, where red and blue trade places: bits 0 and 2 are swapped and
    // the bright bit stays. Colour 9, binary 1001, becomes 12, binary 1100.
    uint8_t ansi;
    uint32_t rgb;
};
// Entries must stay in colour order, because the test finds the background's entry by using the
// colour as index.
const ColourCase colourCases[] = {
    {0, 0, 0x000000},  {1, 4, 0x0000AA},   {2, 2, 0x00AA00},   {3, 6, 0x00AAAA},
    {4, 1, 0xAA0000},  {5, 5, 0xAA00AA},   {6, 3, 0xAA5500},   {7, 7, 0xAAAAAA},
    {8, 8, 0x555555},  {9, 12, 0x5555FF},  {10, 10, 0x55FF55}, {11, 14, 0x55FFFF},
    {12, 9, 0xFF5555}, {13, 13, 0xFF55FF}, {14, 11, 0xFFFF55}, {15, 15, 0xFFFFFF},
};

TEST(TerminalColours, TextColoursAreTheEgaColoursInBothDepths) {
    for (const ColourCase& c : colourCases) {
        TextPage page;
        // Only the low three bits go into the background, which leaves the blink bit clear. Colour
        // 12 gives 0x4C: light red on red.
        page.Put(1, 1, "x", static_cast<uint8_t>(c.colour | ((c.colour & 7) << 4)));
        for (ColourDepth depth : {ColourDepth::Ansi16, ColourDepth::TrueColour}) {
            TerminalWriter writer;
            writer.depth = depth;
            const TerminalFrame frame = TextFrame(page, depth);
            std::string out;
            WriteFrameChanges(writer, frame, out);
            ScreenModel screen(80, 25);
            screen.Apply(out);
            const TerminalCell& cell = screen.At(0, 0);
            const bool ansi = depth == ColourDepth::Ansi16;
            EXPECT_EQ(cell.foreground, ansi ? c.ansi : c.rgb) << "colour " << int(c.colour);
            const ColourCase& back = colourCases[c.colour & 7];
            EXPECT_EQ(cell.background, ansi ? back.ansi : back.rgb) << "colour " << int(c.colour);
        }
    }
}

TEST(TerminalColours, AnsiSequencesUseTheBrightCodesForColoursEightAndUp) {
    TextPage page;
    page.Put(1, 1, "a", 0x1C); // light red on blue
    page.Put(2, 1, "b", 0x63); // cyan on brown
    TerminalWriter writer;
    std::string out;
    WriteFrameChanges(writer, TextFrame(page, ColourDepth::Ansi16), out);
    // Foreground 12 is ANSI 9, sent as 90 + 1, and background 1 is ANSI 4, sent as 40 + 4. The
    // search includes the letter, so it proves the colours were set right before that character.
    EXPECT_NE(out.find("91;44ma"), std::string::npos) << out;
    EXPECT_NE(out.find("36;43mb"), std::string::npos) << out;
}

TEST(TerminalColours, BlinkAttributeBlinksAndKeepsEightBackgrounds) {
    TextPage page;
    page.Put(1, 1, "!", 0xCE); // blink, yellow on red
    const TerminalFrame frame = TextFrame(page, ColourDepth::Ansi16);
    EXPECT_TRUE(CellAt(frame, 0, 0).blink);
    // Bit 7 of 0xCE means blink, so the background is bits 4 to 6 alone: 4, not 12.
    EXPECT_EQ(CellAt(frame, 0, 0).background, AnsiOfTextColour(4));
    EXPECT_FALSE(CellAt(frame, 1, 0).blink);
}

// In a six-bit colour, bits 0 to 2 add two thirds of blue, green and red, and bits 3 to 5 add one
// third of each. The value 20 is 16 + 4: a third of green and two thirds of red, hence 0xAA5500.
TEST(TerminalColours, HardwareColoursFollowTheSixBitRule) {
    EXPECT_EQ(HardwareColourRgb(0), 0x000000u);
    EXPECT_EQ(HardwareColourRgb(20), 0xAA5500u); // brown
    EXPECT_EQ(HardwareColourRgb(56), 0x555555u);
    EXPECT_EQ(HardwareColourRgb(36), 0xFF0000u); // red at 2/3 and 1/3
    EXPECT_EQ(HardwareColourRgb(9), 0x0000FFu);
    EXPECT_EQ(HardwareColourRgb(63), 0xFFFFFFu);
    // The nearest ANSI colour of each standard colour is that colour itself.
    const uint8_t standard[16] = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};
    // Text colour 6 is the odd one out in the table: it maps to 20, brown, rather than to 6.
    for (uint8_t i = 0; i < 16; ++i)
        EXPECT_EQ(TerminalColourOfHardware(standard[i], ColourDepth::Ansi16), AnsiOfTextColour(i))
            << "colour " << int(i);
    // Pure red 0xFF0000 lies closer to 0xAA0000, one channel off by 0x55, than to light red
    // 0xFF5555, two channels off.
    EXPECT_EQ(TerminalColourOfHardware(36, ColourDepth::Ansi16), AnsiOfTextColour(4));
    // Hardware colour 6 is the dark yellow 0xAAAA00, which differs from brown only by 0x55 in
    // green.
    EXPECT_EQ(TerminalColourOfHardware(6, ColourDepth::Ansi16), AnsiOfTextColour(6));
    EXPECT_EQ(TerminalColourOfHardware(36, ColourDepth::TrueColour), 0xFF0000u);
}

TEST(TerminalText, CodePage437ShowsAsUnicode) {
    TextPage page;
    // Codes below 0x20 are pictures in this character set. They have to be translated like the
    // rest, since a terminal would take the raw bytes as control characters.
    const char glyphs[] = "\x01\x11\x10\xb0\xc4\xdb\xe0\xfb";
    page.Put(1, 1, glyphs, 0x07);
    const TerminalFrame frame = TextFrame(page, ColourDepth::Ansi16);
    const char32_t expected[] = {U'☺', U'◀', U'▶', U'░', U'─', U'█', U'α', U'√'};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(CellAt(frame, i, 0).glyph, expected[i]) << i;
}

TEST(TerminalText, SitsInTheMiddleOfABiggerTerminal) {
    TextPage page;
    page.Put(1, 1, "T", 0x07);
    page.Put(80, 25, "B", 0x07);
    // The margins are (100 - 80) / 2 = 10 columns and (30 - 25) / 2 = 2 rows, with the odd row
    // left at the bottom. The cursor shifts with the text: 4 + 10 = 14 and 2 + 2 = 4.
    const TerminalFrame frame = TextFrame(page, ColourDepth::Ansi16, 100, 30, 4, 2);
    EXPECT_EQ(CellAt(frame, 10, 2).glyph, U'T');
    EXPECT_EQ(CellAt(frame, 89, 26).glyph, U'B');
    EXPECT_EQ(CellAt(frame, 9, 2), TerminalCell{})
        << "outside the screen: the terminal's own blank";
    EXPECT_EQ(frame.cursorColumn, 14);
    EXPECT_EQ(frame.cursorRow, 4);
}

TEST(TerminalText, MonochromeAttributesShowAsTheMonochromeAdapterShowsThem) {
    TextPage page;
    page.Put(1, 1, "n", 0x07);
    page.Put(2, 1, "b", 0x0F);
    page.Put(3, 1, "r", 0x70);
    page.Put(4, 1, "u", 0x01);
    page.Put(5, 1, "i", 0x00);
    page.Put(6, 1, "c", 0x1E); // a colour attribute: no colour on this adapter
    // Composed by hand because TextFrame has no way to set the monochrome flag.
    TerminalFrame frame;
    ClearTerminalFrame(frame, 80, 25);
    TextScreen screen;
    screen.cells = page.bytes;
    screen.monochrome = true;
    ComposeTextScreen(screen, ColourDepth::Ansi16, frame);
    EXPECT_EQ(CellAt(frame, 0, 0).foreground, 7u);
    EXPECT_EQ(CellAt(frame, 1, 0).foreground, 15u);
    EXPECT_EQ(CellAt(frame, 2, 0).foreground, 0u);
    EXPECT_EQ(CellAt(frame, 2, 0).background, 7u);
    EXPECT_TRUE(CellAt(frame, 3, 0).underline);
    // Attribute 0 hides its text by drawing it in the background's colour; the glyph need not be
    // removed.
    EXPECT_EQ(CellAt(frame, 4, 0).foreground, CellAt(frame, 4, 0).background);
    // Of 0x1E only the intensity bit, 0x08, has an effect here: bright text on black, with the
    // blue background dropped.
    EXPECT_EQ(CellAt(frame, 5, 0).foreground, 15u);
    EXPECT_EQ(CellAt(frame, 5, 0).background, 0u);
}

struct ShapeCase {
    uint16_t shape;
    bool visible;
    CursorStyle style;
};
const ShapeCase shapeCases[] = {
    {0x0607, true, CursorStyle::Underline},  {0x0B0C, true, CursorStyle::Underline},
    {0x000D, true, CursorStyle::Block},      {0x0007, true, CursorStyle::Block},
    {0x0F0F, false, CursorStyle::Underline}, {0x2000, false, CursorStyle::Underline},
    {0x2607, false, CursorStyle::Underline}, {0x0706, false, CursorStyle::Underline},
    {0x0E0F, false, CursorStyle::Underline}, {0x0D0D, true, CursorStyle::Underline},
};

TEST(TerminalCursor, ShapeDecidesWhetherAndHowItShows) {
    for (const ShapeCase& c : shapeCases) {
        EXPECT_EQ(CursorShapeVisible(c.shape), c.visible) << std::hex << c.shape;
        // A hidden cursor has no style to compare, so the style in those table rows is only a
        // filler.
        if (c.visible) {
            EXPECT_EQ(CursorStyleOfShape(c.shape), c.style) << std::hex << c.shape;
        }
    }
}

TEST(TerminalCursor, ShowsAtTheBiosCursorAndHidesWithTheShape) {
    TextPage page;
    TerminalWriter writer;
    writer.cursorStyles = true;
    std::string out;
    WriteFrameChanges(writer, TextFrame(page, ColourDepth::Ansi16, 80, 25, 39, 11, 0x000D), out);
    // Page cell (39, 11) becomes row 12, column 40. Place and style are sent before the show
    // sequence, so the cursor appears already right.
    EXPECT_NE(out.find("\x1b[12;40H\x1b[1 q\x1b[?25h"), std::string::npos) << "block cursor";
    out.clear();
    WriteFrameChanges(writer, TextFrame(page, ColourDepth::Ansi16, 80, 25, 0, 24, 0x0607), out);
    // No cell changed, so the cursor was never hidden and needs no new show sequence; only its
    // place and style go out.
    EXPECT_EQ(out, "\x1b[25;1H\x1b[3 q") << "moved and thin, still visible";
    out.clear();
    WriteFrameChanges(writer, TextFrame(page, ColourDepth::Ansi16, 80, 25, 0, 24, 0x0F0F), out);
    // Hiding takes the one sequence; the place and style of an invisible cursor aren't sent.
    EXPECT_EQ(out, "\x1b[?25l");
}

TEST(TerminalCursor, IsHiddenWhileCellsAreDrawn) {
    TextPage page;
    TerminalWriter writer;
    std::string out;
    WriteFrameChanges(writer, TextFrame(page, ColourDepth::Ansi16, 80, 25, 5, 5), out);
    page.Put(1, 1, "x", 0x07);
    out.clear();
    WriteFrameChanges(writer, TextFrame(page, ColourDepth::Ansi16, 80, 25, 5, 5), out);
    // The cursor is hidden first so that it isn't seen jumping to the changed cell, then put back
    // at its own place, row 6, column 6, and shown again. Attribute 0x07 gives the colours 37 and
    // 40.
    EXPECT_EQ(out, "\x1b[?25l\x1b[1;1H\x1b[0;37;40mx\x1b[6;6H\x1b[?25h");
}

TEST(TerminalText, TooSmallTerminalGetsACentredMessage) {
    EXPECT_FALSE(TerminalFitsTextScreen(79, 25));
    EXPECT_FALSE(TerminalFitsTextScreen(80, 24));
    EXPECT_TRUE(TerminalFitsTextScreen(80, 25));
    TerminalFrame frame;
    ClearTerminalFrame(frame, 70, 20);
    ComposeTooSmallMessage(frame);
    std::string row;
    for (int c = 0; c < 70; ++c)
        AppendUtf8(row, CellAt(frame, c, 9).glyph);
    const std::string message = TerminalTooSmallMessage;
    // The message is 55 characters long, so (70 - 55) / 2 leaves 7 blanks on the left and 8 on the
    // right. Of 20 rows, the single line lands on (20 - 1) / 2 = 9.
    EXPECT_EQ(row, std::string(7, ' ') + message + std::string(8, ' '));
    EXPECT_FALSE(frame.cursorVisible);

    // Narrower than the message: broken at blanks, every word still there.
    ClearTerminalFrame(frame, 30, 10);
    ComposeTooSmallMessage(frame);
    std::string all;
    for (int r = 0; r < 10; ++r) {
        std::string line;
        for (int c = 0; c < 30; ++c)
            AppendUtf8(line, CellAt(frame, c, r).glyph);
        // Strips the centring margins of each line and joins the lines with single blanks. The
        // result equals the message only if it was broken at blanks and no word was lost or cut;
        // empty rows are skipped.
        const auto first = line.find_first_not_of(' ');
        if (first == std::string::npos) continue;
        if (!all.empty()) all += ' ';
        all += line.substr(first, line.find_last_not_of(' ') - first + 1);
    }
    EXPECT_EQ(all, message);
}

// A frame buffer of the machine's shape, set up by the test.
struct Picture {
    uint8_t pixels[GraphicsHeight][GraphicsWidth] = {};
    uint8_t palette[16] = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};
};

// A cell counts as two square pixels, one above the other. With 25 rows there are 50 pixel rows,
// and 50 * 4 / 3 rounds to 67 columns, leaving (80 - 67) / 2 = 6 on the left. At 80 x 60 the width
// is the limit: 80 * 3 / 4 = 60 pixel rows, or 30 cell rows, with 15 above.
TEST(TerminalGraphics, PictureKeepsItsShapeInTheMiddle) {
    const PictureArea pc = PictureAreaFor(80, 25);
    EXPECT_EQ(pc.rows, 25);
    EXPECT_EQ(pc.columns, 67); // 50 pixel rows at 4:3
    EXPECT_EQ(pc.left, 6);
    const PictureArea wide = PictureAreaFor(200, 30);
    EXPECT_EQ(wide.columns, 80);
    EXPECT_EQ(wide.left, 60);
    const PictureArea tall = PictureAreaFor(80, 60);
    EXPECT_EQ(tall.columns, 80);
    EXPECT_EQ(tall.rows, 30);
    EXPECT_EQ(tall.top, 15);
}

TEST(TerminalGraphics, HalfBlocksShowTopAndBottomThroughThePalette) {
    // In an 80 x 25 terminal the picture is 67 x 25 cells: a cell is about
    // 9.5 pixels wide and each half 7 pixels high.
    auto picture = std::make_unique<Picture>();
    for (int y = 0; y < 175; ++y)
        for (int x = 0; x < 640; ++x)
            picture->pixels[y][x] = 4;
    for (int y = 175; y < 350; ++y)
        for (int x = 0; x < 640; ++x)
            picture->pixels[y][x] = 1;
    picture->palette[4] = 36; // bright red through the palette
    // Covers the top left cell: its upper half, pixel rows 0 to 6, in colour 0 and its lower half,
    // rows 7 to 13, in colour 2.
    for (int y = 0; y < 14; ++y)
        for (int x = 0; x < 9; ++x)
            picture->pixels[y][x] = y < 7 ? 0 : 2;
    const PictureArea area = PictureAreaFor(80, 25);
    TerminalFrame frame;
    for (ColourDepth depth : {ColourDepth::TrueColour, ColourDepth::Ansi16}) {
        const bool ansi = depth == ColourDepth::Ansi16;
        ClearTerminalFrame(frame, 80, 25);
        ComposeGraphicsScreen(picture->pixels, picture->palette, depth, frame);
        // Cell row 3 covers pixel rows 42 to 55, well inside the upper area, and cell row 23
        // starts at 322, inside the lower one.
        const TerminalCell& top = CellAt(frame, area.left + 5, area.top + 3);
        EXPECT_EQ(top.glyph, U' ') << "one colour: a blank, the cheapest cell";
        EXPECT_EQ(top.background, ansi ? AnsiOfTextColour(4) : 0xFF0000u);
        const TerminalCell& bottom = CellAt(frame, area.left + 5, area.top + 23);
        EXPECT_EQ(bottom.background, ansi ? AnsiOfTextColour(1) : 0x0000AAu);
        // Reads the two halves' colours whichever block character carries them; the later check on
        // the background settles which colour is drawn as which.
        const CellHalves corner = HalvesOf(CellAt(frame, area.left, area.top));
        EXPECT_EQ(corner.top, ansi ? AnsiOfTextColour(0) : 0x000000u);
        EXPECT_EQ(corner.bottom, ansi ? AnsiOfTextColour(2) : 0x00AA00u);
        EXPECT_EQ(CellAt(frame, area.left, area.top).background, corner.top)
            << "colour 0 stays the background, so the terminal is seldom told a new one";
        EXPECT_EQ(CellAt(frame, area.left - 1, area.top), TerminalCell{}) << "left of the picture";
        EXPECT_FALSE(frame.cursorVisible);
    }
}

TEST(TerminalGraphics, AOnePixelLineSurvivesTheScaling) {
    auto picture = std::make_unique<Picture>();
    // Pixel column 320 falls in cell 320 / 9.55 = 33. The line is one of about ten pixel columns
    // there, so taking the most frequent colour would lose it.
    for (int y = 0; y < 350; ++y)
        picture->pixels[y][320] = 14;
    TerminalFrame frame;
    ClearTerminalFrame(frame, 80, 25);
    ComposeGraphicsScreen(picture->pixels, picture->palette, ColourDepth::TrueColour, frame);
    const PictureArea area = PictureAreaFor(80, 25);
    // Both halves take the line's colour, so the cell is a blank whose background is palette entry
    // 14, hardware colour 62.
    EXPECT_EQ(CellAt(frame, area.left + 33, area.top + 12).background, 0xFFFF55u);
    EXPECT_EQ(CellAt(frame, area.left + 20, area.top + 12).background, 0x000000u);
}

TEST(TerminalGraphics, AChangedPixelResendsOnlyItsCell) {
    auto picture = std::make_unique<Picture>();
    TerminalFrame frame;
    ClearTerminalFrame(frame, 80, 25);
    ComposeGraphicsScreen(picture->pixels, picture->palette, ColourDepth::TrueColour, frame);
    TerminalWriter writer;
    writer.depth = ColourDepth::TrueColour;
    std::string out;
    WriteFrameChanges(writer, frame, out);
    ScreenModel screen(80, 25);
    screen.Apply(out);

    // Row 100 lies in pixel row 100 / 7 = 14 of the terminal, the upper half of cell row 7. Only
    // half a cell changes, which is why a half block is expected.
    picture->pixels[100][300] = 15;
    ClearTerminalFrame(frame, 80, 25);
    ComposeGraphicsScreen(picture->pixels, picture->palette, ColourDepth::TrueColour, frame);
    out.clear();
    WriteFrameChanges(writer, frame, out);
    // The composed picture hides the cursor, so no closing move back to it adds to the count.
    EXPECT_EQ(std::count(out.begin(), out.end(), 'H'), 1) << "one cursor move, one cell";
    EXPECT_TRUE(out.find("\xe2\x96\x80") != std::string::npos ||
                out.find("\xe2\x96\x84") != std::string::npos)
        << "a half block";
    screen.Apply(out);
    ExpectShows(screen, frame);
}

// The first variable decides the depth when it names true colour, even over a plain "vt100"; an
// unrecognised value such as "yes" leaves the choice to the terminal name. Cursor styles follow
// the terminal name alone.
TEST(TerminalCapabilities, ColourDepthAndCursorStylesComeFromTheEnvironment) {
    struct Case {
        const char* colorTerm;
        const char* term;
        ColourDepth depth;
        bool cursorStyles;
    };
    const Case cases[] = {
        {"truecolor", "xterm-256color", ColourDepth::TrueColour, true},
        {"24bit", "tmux-256color", ColourDepth::TrueColour, true},
        {nullptr, "xterm-256color", ColourDepth::Ansi256, true},
        {nullptr, "screen-256color", ColourDepth::Ansi256, true},
        {"", "screen", ColourDepth::Ansi16, true},
        {"yes", "linux", ColourDepth::Ansi16, false},
        {"truecolor", "vt100", ColourDepth::TrueColour, false},
        {nullptr, nullptr, ColourDepth::Ansi16, false},
    };
    for (const Case& c : cases) {
        const TerminalCapabilities caps = CapabilitiesFor(c.colorTerm, c.term);
        // Null stands for a variable that isn't set, and std::string can't be built from a null
        // pointer, so a word takes its place in the failure text.
        const std::string what = std::string(c.colorTerm ? c.colorTerm : "(none)") + " / " +
                                 (c.term ? c.term : "(none)");
        EXPECT_EQ(caps.depth, c.depth) << what;
        EXPECT_EQ(caps.cursorStyles, c.cursorStyles) << what;
    }
}

TEST(TerminalSequences, GiveBackUndoesTheTakeOver) {
    const std::string take = TerminalTakeOverSequence();
    EXPECT_NE(take.find("\x1b[?1049h"), std::string::npos);
    const std::string back = TerminalGiveBackSequence(true);
    // Leaves the alternate screen, shows the cursor, turns line wrapping on and returns the cursor
    // to its default style.
    EXPECT_NE(back.find("\x1b[?1049l"), std::string::npos);
    EXPECT_NE(back.find("\x1b[?25h"), std::string::npos);
    EXPECT_NE(back.find("\x1b[?7h"), std::string::npos);
    EXPECT_NE(back.find("\x1b[0 q"), std::string::npos);
    // Searching for the ending alone rules out each style number, not just 0.
    EXPECT_EQ(TerminalGiveBackSequence(false).find(" q"), std::string::npos);
}

} // namespace
