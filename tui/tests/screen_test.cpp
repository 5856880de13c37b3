/*
 * Tests the routines that write straight to the text screen's memory: cell runs, boxes, strings,
 * saved areas, attributes, and with them the cursor shape, the printer check and the wait for
 * retrace. Tests call a routine on a fresh machine and read back characters, attributes, the
 * cursor or Kit.ScreenStatus. Table-driven tests start the machine again for every case, because
 * drawings from one case would show in the next. Columns and rows given to the kit count from 1,
 * while the Video calls for the cursor count from 0.
 */
#include "tui/screen.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "kit_test.h"

namespace {

using DirectScreen = KitTest;

// Fills the screen with a pattern so that writes and restores show.
void FillScreen() {
    for (int row = 1; row <= 25; ++row)
        for (int column = 1; column <= 80; ++column) {
            uint8_t* cell = TextCell(column, row);
            // Row 1 is filled with A, row 2 with B, up to Y in row 25, so a character names the
            // row it came from.
            cell[0] = static_cast<uint8_t>('A' + row - 1);
            // Neighbouring cells differ: column 20, row 10 gets 30 % 16 = 14. The values stay
            // below 16, so a painted attribute such as 0x70 cannot be mistaken for the pattern.
            cell[1] = static_cast<uint8_t>((column + row) % 16);
        }
}

struct RunCase {
    const char* name;
    char direction;
    uint8_t column, row, count;
    std::vector<std::pair<int, int>> written; // (column, row)
};

TEST_F(DirectScreen, CellRunsGoRightOrDownAndNothingOffTheScreen) {
    // Screen memory runs on from row to row, so a run to the right from column 79 takes 79, 80 and
    // then column 1 of row 6. V or v goes down; the other letters tried go right.
    const RunCase cases[] = {
        {"row 26", 'H', 1, 26, 3, {}},
        {"column 0", 'H', 0, 1, 3, {}},
        {"column 81", 'H', 81, 1, 3, {}},
        {"count 0", 'H', 5, 5, 0, {}},
        {"rightwards", 'H', 5, 5, 3, {{5, 5}, {6, 5}, {7, 5}}},
        {"other direction rightwards", 'x', 5, 5, 2, {{5, 5}, {6, 5}}},
        {"downwards", 'V', 5, 5, 3, {{5, 5}, {5, 6}, {5, 7}}},
        {"lower-case v downwards", 'v', 5, 5, 2, {{5, 5}, {5, 6}}},
        {"wraps into the next row", 'H', 79, 5, 3, {{79, 5}, {80, 5}, {1, 6}}},
    };
    for (const RunCase& c : cases) {
        SCOPED_TRACE(c.name);
        StartTestMachine();
        WriteCellRun('*', c.direction, c.column, c.row, c.count, 0x4F);
        EXPECT_EQ(std::ranges::count(ScreenDump(), '*'), static_cast<int>(c.written.size()));
        for (auto [column, row] : c.written) {
            EXPECT_EQ(ScreenText(column, row, 1), "*") << column << "," << row;
            EXPECT_EQ(ScreenAttribute(column, row), 0x4F);
        }
    }
}

TEST_F(DirectScreen, RunPastTheAdapterMemoryIsDroppedThere) {
    // Page 7 of the colour adapter ends the video window: a long downward
    // run from its last row leaves the adapter's memory after a few cells.
    Kit.VideoSegment = 0xB800 + 7 * 0x100;
    const Machine& m = TheMachine();
    std::vector<uint8_t> after(reinterpret_cast<const uint8_t*>(m.frame),
                               reinterpret_cast<const uint8_t*>(m.frame) + 4096);
    // The first 4096 bytes of m.frame were copied above, to show after these three writes that
    // none of them reached that memory.
    WriteCellRun('#', 'V', 80, 25, 255, 0x1F);
    DrawBox('D', 'D', 80, 25, 80, 25, 0x1F);
    // The last screen cell is at byte 3998 of a 4096-byte page, which leaves room for 49
    // characters; the 49th lands on the adapter's last character and the other 206 are dropped.
    WriteStringAt(String255(std::string(255, '@')), 80, 25, 0x1F);
    EXPECT_EQ(m.videoRam[VideoRamSize - 2], '@') << "the adapter's last character";
    EXPECT_EQ(std::memcmp(after.data(), m.frame, after.size()), 0);
}

struct BoxCase {
    const char* name;
    uint8_t column, row, width, height;
    uint8_t status;
};

TEST_F(DirectScreen, BoxReportsTheFirstFailedBound) {
    const BoxCase cases[] = {
        {"drawn", 10, 5, 10, 4, 0},      {"row 0", 10, 0, 10, 4, 1},
        {"row 26", 10, 26, 10, 4, 1},    {"column 0", 0, 5, 10, 4, 2},
        {"column 81", 81, 5, 10, 4, 2},  {"width 1", 10, 5, 1, 4, 3},
        {"width 81", 1, 5, 81, 4, 3},    {"height 1", 10, 5, 10, 1, 4},
        {"height 26", 10, 5, 10, 26, 4},
    };
    for (const BoxCase& c : cases) {
        SCOPED_TRACE(c.name);
        StartTestMachine();
        const std::string blank = ScreenDump();
        Kit.ScreenStatus = 99;
        DrawBox('S', 'S', c.column, c.row, c.width, c.height, 0x1E);
        EXPECT_EQ(Kit.ScreenStatus, c.status);
        // Statuses 1 to 3 are found before anything is drawn. A bad height, 4, is found only after
        // the top corners are on the screen, so there, as for a drawn box, the first corner is
        // expected.
        if (c.status >= 1 && c.status <= 3) {
            EXPECT_EQ(ScreenDump(), blank);
        } else {
            EXPECT_EQ(ScreenText(c.column, c.row, 1), "\xDA");
        }
    }
}

TEST_F(DirectScreen, BoxOfHeightOneLeavesOnlyTheTopCorners) {
    DrawBox('S', 'S', 10, 5, 6, 1, 0x1E);
    EXPECT_EQ(Kit.ScreenStatus, 4);
    // Six wide: two corners and four blanks, since the top line is not drawn once the height
    // fails.
    EXPECT_EQ(ScreenText(10, 5, 6), "\xDA    \xBF");
    EXPECT_EQ(ScreenAttribute(10, 5), 0x1E);
    EXPECT_EQ(ScreenAttribute(15, 5), 0x1E);
    EXPECT_EQ(ScreenText(10, 6, 6), "      ");
}

TEST_F(DirectScreen, NarrowAndFlatBoxesHaveNoInnerLines) {
    DrawBox('S', 'S', 10, 5, 2, 4, 0x1E);
    EXPECT_EQ(ScreenText(10, 5, 2), "\xDA\xBF");
    EXPECT_EQ(ScreenText(10, 6, 2), "\xB3\xB3");
    EXPECT_EQ(ScreenText(10, 7, 2), "\xB3\xB3");
    EXPECT_EQ(ScreenText(10, 8, 2), "\xC0\xD9");

    DrawBox('S', 'S', 30, 5, 5, 2, 0x1E);
    EXPECT_EQ(ScreenText(30, 5, 5), "\xDA\xC4\xC4\xC4\xBF");
    EXPECT_EQ(ScreenText(30, 6, 5), "\xC0\xC4\xC4\xC4\xD9");
    EXPECT_EQ(ScreenText(30, 7, 5), "     ");
}

struct StyleCase {
    // D or d asks for double lines, and the other characters tried give single ones; each
    // direction is chosen on its own, and the corners follow the pair.
    char horizontal, vertical;
    const char* top;    // top-left, horizontal, top-right
    const char* side;   // left, blank, right
    const char* bottom; // bottom-left, horizontal, bottom-right
};

TEST_F(DirectScreen, BoxStylesPickLinesAndCorners) {
    const StyleCase cases[] = {
        {'D', 'D', "\xC9\xCD\xBB", "\xBA \xBA", "\xC8\xCD\xBC"},
        {'d', 'd', "\xC9\xCD\xBB", "\xBA \xBA", "\xC8\xCD\xBC"},
        {'D', 'S', "\xD5\xCD\xB8", "\xB3 \xB3", "\xD4\xCD\xBE"},
        {'S', 'D', "\xD6\xC4\xB7", "\xBA \xBA", "\xD3\xC4\xBD"},
        {'S', 'S', "\xDA\xC4\xBF", "\xB3 \xB3", "\xC0\xC4\xD9"},
        {'x', '?', "\xDA\xC4\xBF", "\xB3 \xB3", "\xC0\xC4\xD9"},
    };
    for (const StyleCase& c : cases) {
        SCOPED_TRACE(std::string(1, c.horizontal) + c.vertical);
        StartTestMachine();
        DrawBox(c.horizontal, c.vertical, 20, 10, 3, 3, 0x2E);
        EXPECT_EQ(Kit.ScreenStatus, 0);
        EXPECT_EQ(ScreenText(20, 10, 3), c.top);
        EXPECT_EQ(ScreenText(20, 11, 3), c.side);
        EXPECT_EQ(ScreenText(20, 12, 3), c.bottom);
    }
}

TEST_F(DirectScreen, AreaIsSavedClearedAndRestoredCellForCell) {
    FillScreen();
    const std::string before = ScreenDump();
    std::vector<ScreenCell> buffer(6 * 3);
    SaveAndClearArea(buffer, 20, 10, 6, 3, 0x5A);
    EXPECT_EQ(ScreenText(20, 10, 6), "      ");
    EXPECT_EQ(ScreenText(20, 12, 6), "      ");
    EXPECT_EQ(ScreenAttribute(25, 12), 0x5A);
    EXPECT_EQ(ScreenText(19, 10, 1), "J");
    EXPECT_EQ(ScreenText(26, 10, 1), "J");
    // The buffer is filled row by row: index 0 is column 20, row 10 (J, the tenth letter), and
    // index 17 is column 25, row 12 (L).
    EXPECT_EQ(buffer[0].character, 'J');
    EXPECT_EQ(buffer[0].attribute, (20 + 10) % 16);
    EXPECT_EQ(buffer[17].character, 'L');

    RestoreArea(buffer, 20, 10, 6, 3);
    EXPECT_EQ(ScreenDump(), before);
    EXPECT_EQ(ScreenAttribute(20, 10), (20 + 10) % 16);

    std::vector<ScreenCell> copy(6 * 3);
    SaveArea(copy, 20, 10, 6, 3);
    EXPECT_EQ(std::memcmp(copy.data(), buffer.data(), copy.size() * 2), 0);
}

TEST_F(DirectScreen, AreaOperationsStopAtTheEndOfTheBuffer) {
    FillScreen();
    std::vector<ScreenCell> buffer(8, ScreenCell{'?', 0x99});
    // The area has 9 cells but the span only 4: three of row 1 and the first of row 2, a B. The
    // fifth element must keep its question mark.
    SaveArea(std::span(buffer).first(4), 1, 1, 3, 3);
    EXPECT_EQ(buffer[3].character, 'B');
    EXPECT_EQ(buffer[4].character, '?');
    for (ScreenCell& cell : buffer)
        cell.character = 'x';
    // The same four cells go back, so only the first cell of row 2 changes and row 3 stays as it
    // was.
    RestoreArea(std::span(buffer).first(4), 1, 1, 3, 3);
    EXPECT_EQ(ScreenText(1, 1, 3), "xxx");
    EXPECT_EQ(ScreenText(1, 2, 3), "xBB");
    EXPECT_EQ(ScreenText(1, 3, 3), "CCC");
}

TEST_F(DirectScreen, AttributesArePaintedAndCharactersKept) {
    FillScreen();
    SetAreaAttribute(10, 5, 3, 2, 0x70);
    EXPECT_EQ(ScreenText(10, 5, 3), "EEE");
    for (int column = 10; column < 13; ++column) {
        EXPECT_EQ(ScreenAttribute(column, 5), 0x70);
        EXPECT_EQ(ScreenAttribute(column, 6), 0x70);
    }
    EXPECT_NE(ScreenAttribute(13, 5), 0x70);
    EXPECT_NE(ScreenAttribute(10, 7), 0x70);

    SetColumnAttribute(40, 3, 4, 0x1F);
    for (int row = 3; row < 7; ++row)
        EXPECT_EQ(ScreenAttribute(40, row), 0x1F);
    EXPECT_NE(ScreenAttribute(40, 7), 0x1F);
    EXPECT_NE(ScreenAttribute(41, 3), 0x1F);
    EXPECT_EQ(ScreenText(40, 3, 1), "C");

    const std::string before = ScreenDump();
    const uint8_t attribute = ScreenAttribute(50, 10);
    // A width, height or count of 0 must paint nothing, not one cell.
    SetAreaAttribute(50, 10, 0, 3, 0x44);
    SetAreaAttribute(50, 10, 3, 0, 0x44);
    SetColumnAttribute(50, 10, 0, 0x44);
    EXPECT_EQ(ScreenAttribute(50, 10), attribute);
    EXPECT_EQ(ScreenDump(), before);
}

TEST_F(DirectScreen, StringIsWrittenAndTheCursorLeftAfterIt) {
    WriteStringAt("Hello", 78, 3, 0x1E);
    EXPECT_EQ(ScreenText(78, 3, 3), "Hel");
    EXPECT_EQ(ScreenText(1, 4, 2), "lo");
    EXPECT_EQ(ScreenAttribute(2, 4), 0x1E);
    const CursorState cursor = VideoReadCursor(0);
    EXPECT_EQ(cursor.row, 3);    // row 4, 0-based
    EXPECT_EQ(cursor.column, 2); // column 3
}

TEST_F(DirectScreen, EmptyStringOnlyMovesTheCursor) {
    const std::string before = ScreenDump();
    WriteStringAt("", 40, 12, 0x1E);
    EXPECT_EQ(ScreenDump(), before);
    EXPECT_EQ(ScreenAttribute(40, 12), 0x07);
    const CursorState cursor = VideoReadCursor(0);
    EXPECT_EQ(cursor.row, 11);
    EXPECT_EQ(cursor.column, 39);
}

struct AtCursorCase {
    const char* name;
    uint8_t row, column; // 1-based start
    const char* text;
    int scrolled;
    uint8_t endRow, endColumn; // 1-based cursor after
};

TEST_F(DirectScreen, StringAtCursorScrollsWhenItWouldPassTheLastCell) {
    // The screen scrolls when the cursor after the string would lie past column 80 of row 25. Ten
    // characters from column 70 end at 79 with the cursor on 80, so nothing moves; from 71 they
    // fill column 80 and everything goes up one row.
    const AtCursorCase cases[] = {
        {"fits", 24, 1, "0123456789", 0, 24, 11},
        {"runs past the last cell", 25, 75, "0123456789", 1, 25, 5},
        {"ends on the last cell", 25, 71, "0123456789", 1, 25, 1},
        {"ends just before it", 25, 70, "0123456789", 0, 25, 80},
    };
    for (const AtCursorCase& c : cases) {
        SCOPED_TRACE(c.name);
        StartTestMachine();
        ResetConsole();
        FillScreen();
        SetTextAttribute(0x4E);
        VideoSetCursorPosition(0, static_cast<uint8_t>(c.row - 1),
                               static_cast<uint8_t>(c.column - 1));
        WriteStringAtCursor(c.text);
        // Row 1 shows A when nothing scrolled and B after one row.
        EXPECT_EQ(ScreenText(1, 1, 1), std::string(1, static_cast<char>('A' + c.scrolled)));
        // The string's start moves up with the scroll, from row 25 to 24.
        const int row = c.row - c.scrolled;
        EXPECT_EQ(ScreenText(c.column, row, 1), "0");
        EXPECT_EQ(ScreenAttribute(c.column, row), 0x4E);
        const CursorState cursor = VideoReadCursor(0);
        EXPECT_EQ(cursor.row + 1, c.endRow);
        EXPECT_EQ(cursor.column + 1, c.endColumn);
        if (c.scrolled > 0) {
            // The new bottom line is blank in attribute 7 beyond the string.
            EXPECT_EQ(ScreenText(c.endColumn, 25, 1), " ");
            EXPECT_EQ(ScreenAttribute(c.endColumn, 25), 0x07);
        }
    }
}

TEST_F(DirectScreen, EmptyStringAtCursorLeavesEverything) {
    VideoSetCursorPosition(0, 24, 79);
    FillScreen();
    const std::string before = ScreenDump();
    WriteStringAtCursor("");
    EXPECT_EQ(ScreenDump(), before);
    EXPECT_EQ(VideoReadCursor(0).column, 79);
}

TEST_F(DirectScreen, PrinterIsReadyWhenItsNoErrorLineIsSet) {
    // The two values differ only in bit 0x08, the line the result hangs on: 0xDF has it, 0xD7 does
    // not.
    TheMachine().printerStatus = 0xDF;
    EXPECT_TRUE(PrinterReady());
    TheMachine().printerStatus = 0xD7;
    EXPECT_FALSE(PrinterReady());
}

TEST_F(DirectScreen, HiddenCursorKeepsItsShapeForLater) {
    VideoSetCursorShape(0x0607);
    HideCursorKeepShape();
    EXPECT_EQ(TheMachine().cursorShape, 0x1400);
    EXPECT_EQ(Kit.CursorStartLine, 6);
    EXPECT_EQ(Kit.CursorEndLine, 7);
    ApplyCursorShape();
    EXPECT_EQ(TheMachine().cursorShape, 0x0607);
}

TEST_F(DirectScreen, RetraceWaitPollsTheStatusPortAndStillWrites) {
    // The counter grows with the polls, so equal counts mean that no wait took place while
    // RetraceWait was off.
    const uint32_t polls = TheMachine().retraceCounter.load();
    WriteStringAt("abc", 1, 1, 0x07);
    EXPECT_EQ(TheMachine().retraceCounter.load(), polls);

    Kit.RetraceWait = true;
    WriteStringAt("xyz", 1, 1, 0x07);
    std::vector<ScreenCell> buffer(3);
    SaveAndClearArea(buffer, 1, 1, 3, 1, 0x07);
    EXPECT_EQ(buffer[2].character, 'z');
    // Two polls at least before each of 3 writes, 3 reads and 3 blanks.
    EXPECT_GE(TheMachine().retraceCounter.load() - polls, 18u);
}

} // namespace
