#include "vortle/editors.h"

#include <gtest/gtest.h>

#include <set>

#include "fixture.h"
#include "platform/machine/keyboard.h"

namespace {

// The editors read keys without waiting for the screen: a script can be
// typed ahead. The screen they leave stays in the frame buffer for a look.
class VortleEditors : public VortleTest {
  protected:
    void SetUp() override {
        VortleTest::SetUp();
        ShowVortleMenuScreen();
    }
};

// Colours found in a box of the screen left by the last editor.
std::set<uint8_t> ColoursIn(int x1, int y1, int x2, int y2) {
    std::set<uint8_t> colours;
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x)
            colours.insert(Pixel(x, y));
    return colours;
}

bool ArrowAt(int box, uint8_t colour) {
    return Pixel(211 + 25 * box, 288) == colour && Pixel(211 + 25 * box, 298) == colour &&
           Pixel(214 + 25 * box, 295) == colour;
}

bool FrameAt(int row, uint8_t colour) {
    return Pixel(29, 20 * row - 1) == colour && Pixel(71, 20 * row + 18) == colour &&
           Pixel(50, 20 * row - 1) == colour;
}

void ExpectBackOnTheMenuScreen() {
    EXPECT_EQ(TheMachine().displayMode, ColourTextMode);
    EXPECT_EQ(ScreenText(8, 1, 4), "File");
    EXPECT_EQ(ScreenText(28, 9, 20), "* CURRENT SETTINGS *");
    EXPECT_EQ(ScreenText(1, 25, 35), "               Use: FILE + GO! or F");
}

TEST_F(VortleEditors, TableEditorOpensOnEntryOneAndWrapsRound) {
    Vortle.ColorTable[1] = 4;
    Press({Esc});
    EditColorTable();
    // Entry 1 framed, the arrow over the box of its colour; the bars in the
    // table's colours, the strip in 1 to 15.
    EXPECT_TRUE(FrameAt(1, 15));
    EXPECT_TRUE(ArrowAt(4, 15));
    EXPECT_EQ(Pixel(50, 20 * 2 + 8), 2);
    EXPECT_EQ(Pixel(211 + 25 * 7, 315), 7);
    ExpectBackOnTheMenuScreen();

    // Up from entry 1 is entry 15; Right on 15 gives 1; Down back to 1; Left on 4 goes to 3.
    Press({Up, Right, Down, Left, Left, Left, Left, Plain('x'), Plain('q')});
    EditColorTable();
    EXPECT_EQ(Vortle.ColorTable[15], 1);
    EXPECT_EQ(Vortle.ColorTable[1], 15);
    EXPECT_TRUE(FrameAt(1, 15));
    EXPECT_FALSE(FrameAt(15, 15)); // erased when the selection moved
    EXPECT_TRUE(ArrowAt(15, 15));
    EXPECT_FALSE(ArrowAt(1, 15));
    EXPECT_EQ(Pixel(50, 20 * 1 + 8), 15); // bar 1 redrawn in its new colour
    EXPECT_EQ(Pixel(50, 20 * 15 + 8), 1);
}

TEST_F(VortleEditors, PaletteEditorWrapsItsSlotsAndValues) {
    Press({Left, Up, Right, Down, Down, Esc});
    EditPalette();
    // Slot 15 held 63 and went round to 0; slot 1 held 1 and went down to 63.
    EXPECT_EQ(Vortle.CurrentPalette.colours[15], 0);
    EXPECT_EQ(Vortle.CurrentPalette.colours[1], 63);
    EXPECT_TRUE(ArrowAt(1, 15));
    EXPECT_FALSE(ArrowAt(15, 15));
    // Under each box its hardware colour as a number, on a bar of colour 0.
    EXPECT_EQ(ColoursIn(200 + 25 * 8, 331, 223 + 25 * 8, 349), (std::set<uint8_t>{0, 15}));
    ExpectBackOnTheMenuScreen();
}

TEST_F(VortleEditors, BackgroundEditorWrapsAndKeepsItsTextsReadable) {
    Press({Up, Esc});
    EditBackground();
    EXPECT_EQ(Vortle.BackgroundIndex, 15);
    EXPECT_EQ(Vortle.CurrentPalette.colours[0], Vortle.CurrentPalette.colours[15]);
    // The heading was drawn again in a colour other than the background's.
    const std::set<uint8_t> heading = ColoursIn(270, 96, 490, 103);
    EXPECT_TRUE(
        std::any_of(heading.begin(), heading.end(), [](uint8_t c) { return c != 0 && c != 15; }));

    Press({Down, Plain('z'), Right, Right, Left, Plain('q')});
    EditBackground();
    EXPECT_EQ(Vortle.BackgroundIndex, 1);
    EXPECT_EQ(BackgroundColor(), 1);
}

TEST_F(VortleEditors, PgDnEndsEachEditor) {
    Press({PgDn});
    EditColorTable();
    ExpectBackOnTheMenuScreen();
    Press({PgDn});
    EditPalette();
    ExpectBackOnTheMenuScreen();
    Press({PgDn});
    EditBackground();
    ExpectBackOnTheMenuScreen();
    EXPECT_FALSE(KeyWaiting());
}

} // namespace
