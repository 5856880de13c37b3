/*
 * Exercises pop-up windows, the cursor shape, the console window reset and the choice of screen
 * segment by calling the real functions and reading characters, attributes and cursor state back
 * from the test machine's screen. The window tests open a window over known contents, write
 * through the console, then hide and free it. Screen coordinates passed to the helpers count from
 * 1, while TextWindowOrigin counts from 0, hence the + 1 in those checks.
 */
#include "tui/window.h"

#include "kit_test.h"

namespace {

using PopupWindows = KitTest;

// Puts a visible character in every cell, so that cells a window clears can be told from cells it
// leaves alone.
void FillScreen(char c, uint8_t attribute) {
    for (int row = 1; row <= 25; ++row)
        WriteCellRun(c, 'H', 1, row, 80, attribute);
}

TEST_F(PopupWindows, FramedWindowClearsItsAreaAndFramesOneColumnIn) {
    FillScreen('.', 0x07);
    PopupWindow window{};
    bool ok = false;
    OpenWindow(10, 8, 60, 12, DoubleFrame, 14, 6, 2, ok, window);
    ASSERT_TRUE(ok);

    // The window covers columns 10 to 69 and rows 8 to 19. Its outermost columns stay blank in the
    // text attribute, 6 * 16 + 14 = 0x6E, because the frame runs one column further in.
    for (int row = 8; row <= 19; ++row) {
        EXPECT_EQ(ScreenText(10, row, 1), " ") << row;
        EXPECT_EQ(ScreenText(69, row, 1), " ") << row;
        EXPECT_EQ(ScreenAttribute(10, row), 0x6E) << row;
        EXPECT_EQ(ScreenAttribute(69, row), 0x6E) << row;
    }
    // One cell beyond the left, right and bottom edges must still hold the fill.
    EXPECT_EQ(ScreenText(9, 8, 1), ".");
    EXPECT_EQ(ScreenText(70, 19, 1), ".");
    EXPECT_EQ(ScreenText(10, 20, 1), ".");
    EXPECT_EQ(ScreenText(11, 8, 1), "\xC9");
    EXPECT_EQ(ScreenText(68, 8, 1), "\xBB");
    EXPECT_EQ(ScreenText(11, 19, 1), "\xC8");
    EXPECT_EQ(ScreenText(68, 19, 1), "\xBC");
    EXPECT_EQ(ScreenText(12, 8, 1), "\xCD");
    EXPECT_EQ(ScreenText(11, 12, 1), "\xBA");
    // The frame has its own foreground, 6 * 16 + 2 = 0x62; the blank column just inside it is back
    // to 0x6E.
    EXPECT_EQ(ScreenAttribute(11, 8), 0x62);
    EXPECT_EQ(ScreenAttribute(68, 15), 0x62);
    EXPECT_EQ(ScreenAttribute(12, 9), 0x6E);

    const WindowOrigin origin = TextWindowOrigin();
    EXPECT_EQ(origin.column + 1, 13);
    EXPECT_EQ(origin.row + 1, 9);
    EXPECT_EQ(CursorColumn(), 1);
    EXPECT_EQ(CursorRow(), 1);
    EXPECT_EQ(TextAttribute(), 0x6E);
    // Console output wraps at the interior's right edge, column 66.
    WriteText(std::string(55, 'x'));
    // The interior is 54 columns wide, 13 to 66, so the 55th character wraps to row 10 and column
    // 67 stays blank.
    EXPECT_EQ(ScreenText(66, 9, 2), "x ");
    EXPECT_EQ(ScreenText(13, 10, 1), "x");
    HideWindow(window);
    FreeWindow(window);
}

TEST_F(PopupWindows, UnframedWindowKeepsTwoColumnsOfMargin) {
    PopupWindow window{};
    bool ok = false;
    OpenWindow(1, 2, 80, 24, NoFrame, 1, 6, 14, ok, window);
    ASSERT_TRUE(ok);
    for (int column = 1; column <= 80; ++column)
        ASSERT_EQ(ScreenText(column, 2, 1), " ");
    // Opposite corners carry 6 * 16 + 1 = 0x61, while row 1, just above the window, keeps its old
    // attribute.
    EXPECT_EQ(ScreenAttribute(1, 2), 0x61);
    EXPECT_EQ(ScreenAttribute(80, 25), 0x61);
    EXPECT_EQ(ScreenAttribute(1, 1), 0x07);
    const WindowOrigin origin = TextWindowOrigin();
    EXPECT_EQ(origin.column + 1, 3);
    EXPECT_EQ(origin.row + 1, 3);
    // Columns 3 to 78 make 76, so the 77th character must wrap.
    WriteText(std::string(77, 'y'));
    EXPECT_EQ(ScreenText(78, 3, 2), "y ");
    EXPECT_EQ(ScreenText(3, 4, 1), "y");
    HideWindow(window);
    FreeWindow(window);
}

TEST_F(PopupWindows, HiddenWindowComesBackOverAChangedScreen) {
    FillScreen('.', 0x07);
    const std::string before = ScreenDump();
    PopupWindow window{};
    bool ok = false;
    OpenWindow(20, 5, 30, 6, SingleFrame, 15, 1, 14, ok, window);
    ASSERT_TRUE(ok);
    WriteText("kept text");
    HideWindow(window);
    EXPECT_EQ(ScreenDump(), before);
    EXPECT_EQ(ScreenAttribute(23, 6), 0x07);

    // HideWindow leaves the console window on the interior, so it is widened again before the
    // screen is changed.
    ResetScreenWindow();
    FillScreen('#', 0x4F);
    const std::string changed = ScreenDump();
    // Showing must save the '#' screen as the new background; putting back the '.' cells kept
    // since opening would fail the last comparison.
    ShowWindow(window);
    EXPECT_EQ(ScreenText(23, 6, 9), "kept text");
    EXPECT_EQ(ScreenAttribute(23, 6), 0x1F);
    EXPECT_EQ(ScreenText(19, 6, 1), "#");
    HideWindow(window);
    EXPECT_EQ(ScreenDump(), changed);
    EXPECT_EQ(ScreenAttribute(23, 6), 0x4F);
    FreeWindow(window);
    EXPECT_EQ(window.imageBuffer, nullptr);
    EXPECT_EQ(window.backgroundBuffer, nullptr);
}

TEST_F(PopupWindows, WindowKeepsItsCursorAndColoursWhileHidden) {
    PopupWindow window{};
    bool ok = false;
    OpenWindow(10, 8, 60, 12, DoubleFrame, 14, 6, 2, ok, window);
    // This position is relative to the interior, and HideWindow is what records it.
    MoveCursor(5, 2);
    HideWindow(window);
    ResetScreenWindow();
    SetTextAttribute(0x07);
    ShowWindow(window);
    EXPECT_EQ(CursorColumn(), 5);
    EXPECT_EQ(CursorRow(), 2);
    EXPECT_EQ(TextAttribute(), 0x6E);

    ResetScreenWindow();
    SetTextAttribute(0x07);
    // The window is visible here, so selecting it may change the console state but not one cell of
    // the screen.
    const std::string screen = ScreenDump();
    SelectWindow(window);
    EXPECT_EQ(ScreenDump(), screen);
    EXPECT_EQ(TextWindowOrigin().column + 1, 13);
    EXPECT_EQ(TextAttribute(), 0x6E);
    HideWindow(window);
    FreeWindow(window);
}

TEST_F(PopupWindows, CursorShapeComesBackAfterHiding) {
    const uint16_t shape = ReadCursorShape();
    EXPECT_EQ(shape, 0x0607);
    HideCursor();
    // Read straight from the machine, so the check does not depend on ReadCursorShape.
    EXPECT_EQ(TheMachine().cursorShape, 0x0F0F);
    SetCursorShape(shape);
    EXPECT_EQ(ReadCursorShape(), 0x0607);
}

TEST_F(PopupWindows, ScreenWindowResetCoversTheWholeScreen) {
    // A small window is set first; otherwise the reset could do nothing and still pass.
    SetTextWindow(10, 10, 20, 12);
    ResetScreenWindow();
    EXPECT_EQ(TextWindowOrigin().column, 0);
    EXPECT_EQ(TextWindowOrigin().row, 0);
    EXPECT_EQ(VideoReadCursor(0).row, 0);
    MoveCursor(80, 25);
    EXPECT_EQ(CursorColumn(), 80);
}

TEST_F(PopupWindows, VideoSegmentFollowsTheStartUpMode) {
    // Cleared first, so the value checked can only come from InitVideoSegment.
    Kit.VideoSegment = 0;
    InitVideoSegment();
    EXPECT_EQ(Kit.VideoSegment, 0xB800);

    StartTestMachine([](MachineSettings& s) { s.adapter = Adapter::Mono; });
    ASSERT_EQ(StartupTextMode(), 7);
    InitVideoSegment();
    EXPECT_EQ(Kit.VideoSegment, 0xB000);
    // Opening a window here shows that drawing reaches the screen in the monochrome mode too. The
    // frame's corner is at column 2, one in from the window's edge.
    PopupWindow window{};
    bool ok = false;
    OpenWindow(1, 1, 10, 3, SingleFrame, 7, 0, 7, ok, window);
    EXPECT_EQ(ScreenText(2, 1, 1), "\xDA");
    HideWindow(window);
    FreeWindow(window);
}

} // namespace
