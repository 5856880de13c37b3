/*
 * Checks how the colour table, palette and background change in the shared Vortle state and how
 * they reach the adapter. The palette tests set up that state, switch into graphics and compare it
 * with the machine's palette registers. The palette's count governs the order of calls: it is 0
 * until a first switch fills the palette, while a palette that already counts 16 entries is shown
 * as it stands. The last test starts its own machine, one without an EGA.
 */
#include "vortle/colours.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

#include "fixture.h"
#include "vortle/editors.h"

namespace {

using VortleColours = VortleTest;

// Entry 0 is left out: the table runs from 1 to 15, so index 0 of the copy is entry 1.
std::vector<int16_t> Table() {
    return std::vector<int16_t>(Vortle.ColorTable + 1, Vortle.ColorTable + 16);
}

const uint8_t StandardColours[16] = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};

TEST_F(VortleColours, PredefinedTablesReplaceTheTable) {
    ApplyPredefinedTable(MagentaTable);
    EXPECT_EQ(Table(), (std::vector<int16_t>{5, 5, 5, 5, 5, 13, 13, 13, 13, 13, 1, 9, 4, 12, 9}));
    ApplyPredefinedTable(BrownTable);
    EXPECT_EQ(Table(), (std::vector<int16_t>{6, 6, 6, 6, 6, 6, 14, 14, 14, 14, 14, 4, 4, 4, 7}));
    ApplyPredefinedTable(MultiTable);
    EXPECT_EQ(Table(), (std::vector<int16_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}));
}

TEST_F(VortleColours, RandomTablesHoldOneOrAtMostThreeColours) {
    bool sawFewer = false;
    for (int i = 0; i < 300; ++i) {
        FillTableOneColor();
        const std::vector<int16_t> one = Table();
        EXPECT_EQ(std::set<int16_t>(one.begin(), one.end()).size(), 1u);
        EXPECT_GE(one[0], 1);
        EXPECT_LE(one[0], 15);
        FillTableThreeColors();
        const std::vector<int16_t> three = Table();
        const std::set<int16_t> colours(three.begin(), three.end());
        EXPECT_LE(colours.size(), 3u);
        // A std::set is ordered, so its first and last elements are the smallest and largest
        // colours, and these two checks bound all fifteen entries.
        EXPECT_GE(*colours.begin(), 1);
        EXPECT_LE(*colours.rbegin(), 15);
        sawFewer = sawFewer || colours.size() < 3;
    }
    EXPECT_TRUE(sawFewer); // drawn colours may repeat
}

TEST_F(VortleColours, TheFirstSwitchIntoGraphicsFillsThePalette) {
    EXPECT_EQ(Vortle.CurrentPalette.count, 0);
    EnterGraphicsScreen();
    EXPECT_EQ(Vortle.CurrentPalette.count, 16);
    EXPECT_EQ(std::memcmp(Vortle.CurrentPalette.colours, StandardColours, 16), 0);
    EXPECT_EQ(std::memcmp(Vortle.AdapterPalette.colours, StandardColours, 16), 0);
    EXPECT_EQ(TheMachine().displayMode, EgaGraphicsMode);
}

TEST_F(VortleColours, ALoadedPaletteAndBackgroundAreShown) {
    // A count of 16 marks the palette as already filled, so the switch must not put the standard
    // colours over it.
    Vortle.CurrentPalette.count = 16;
    // Slot i gets 40 + i, so a register's value tells which slot it came from: register 5 gives
    // 45, and register 0 gives 43 from background slot 3.
    for (int i = 0; i < 16; ++i)
        Vortle.CurrentPalette.colours[i] = static_cast<uint8_t>(40 + i);
    Vortle.BackgroundIndex = 3;
    EnterGraphicsScreen();
    EXPECT_EQ(TheMachine().palette[5], 45);
    EXPECT_EQ(TheMachine().palette[0], 43); // entry 0 shows the background's colour
    EXPECT_EQ(BackgroundColor(), 3);
    EXPECT_EQ(Vortle.CurrentPalette.colours[5], 45); // used unchanged
}

TEST_F(VortleColours, ResetKeepsTheBackgroundAndBringsBackTheStandardColours) {
    ResetColors(); // before any switch: the palette is still to be filled
    EXPECT_EQ(Vortle.CurrentPalette.count, 0);
    EnterGraphicsScreen();
    ReturnToTextMode();
    // Slot, background and table are all altered first, so that what the reset keeps (background
    // 6) can be told from what it restores (slot 4 from 33 to 4).
    Vortle.CurrentPalette.colours[4] = 33;
    Vortle.BackgroundIndex = 6;
    ApplyPredefinedTable(RedTable);
    ResetColors();
    EXPECT_EQ(Vortle.BackgroundIndex, 6);
    EXPECT_EQ(Vortle.CurrentPalette.count, 16);
    EXPECT_EQ(std::memcmp(Vortle.CurrentPalette.colours, StandardColours, 16), 0);
    EXPECT_EQ(Table(), (std::vector<int16_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}));
    EnterGraphicsScreen();
    EXPECT_EQ(TheMachine().palette[4], 4);
}

TEST_F(VortleColours, EnteringGraphicsCentresText) {
    EnterGraphicsScreen();
    SetDrawColor(15);
    DrawText(100, 100, "AB"); // 16 by 8 pixels centred on (100, 100)
    int left = 640, right = -1, top = 350, bottom = -1;
    for (int y = 80; y < 120; ++y)
        for (int x = 70; x < 130; ++x)
            if (Pixel(x, y) == 15) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    // Two characters of 8 pixels span columns 100 - 8 = 92 to 107, and a height of 8 spans rows
    // 100 - 4 = 96 to 103.
    EXPECT_GE(left, 92);
    EXPECT_LE(right, 107);
    EXPECT_GE(top, 96);
    EXPECT_LE(bottom, 103);
}

void NoEga(MachineSettings& s) {
    s.adapter = Adapter::None;
}

// A plain TEST, because the fixture would start its own machine; the resets it makes are repeated
// here.
TEST(VortleWithoutEga, TheFirstPictureEndsWithItsMessageAndExitCodeOne) {
    StartTestMachine(NoEga);
    ResetScreenWindow();
    ResetVortleState();
    Vortle.SavedCursorShape = 0x0607;
    // Differs from the saved shape, so finding 0x0607 afterwards shows that the exit restored it.
    SetCursorShape(0x0F0F);
    EXPECT_EQ(ExitCodeOfCall(EnterGraphicsScreen), 1);
    EXPECT_EQ(ScreenText(1, 1, 38), "SORRY! You must have EGA to run Vortle");
    EXPECT_EQ(TheMachine().cursorShape, 0x0607);
}

} // namespace
