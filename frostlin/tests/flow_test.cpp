#include "frostlin/flow.h"

#include <gtest/gtest.h>

#include "fixture.h"
#include "frostlin/frostlin.h"
#include "platform/keys.h"
#include "platform/testing.h"

namespace {

using FrostlinTitle = FrostlinTest;

TEST_F(FrostlinTitle, TitleScreenShowsItsFramesAndKeyBox) {
    PushKey(KeyWordForCharacter('x'));
    TitleScreen();

    // The outer frame, stepped at its corners.
    EXPECT_EQ(ScreenText(1, 1, 80), " \xC9" + Repeat(0xCD, 76) + "\xBB ");
    EXPECT_EQ(ScreenText(1, 2, 80), "\xC9\xBC" + std::string(76, ' ') + "\xC8\xBB");
    EXPECT_EQ(ScreenText(1, 12, 1), "\xBA");
    EXPECT_EQ(ScreenText(80, 12, 1), "\xBA");
    EXPECT_EQ(ScreenText(1, 24, 80), "\xC8\xBB" + std::string(76, ' ') + "\xC9\xBC");
    EXPECT_EQ(ScreenText(1, 25, 80), " \xC8" + Repeat(0xCD, 76) + "\xBC ");
    EXPECT_EQ(ScreenAttribute(2, 1), 0x05);
    EXPECT_EQ(ScreenAttribute(79, 25), 0x05);

    // The inner box with its square corners, and the name in it.
    EXPECT_EQ(ScreenText(20, 3, 42), "\xC9" + Repeat(0xCD, 40) + "\xBB");
    EXPECT_EQ(ScreenText(20, 7, 42), "\xC8" + Repeat(0xCD, 40) + "\xBC");
    EXPECT_EQ(ScreenText(34, 4, 12), "The Frostlin");
    EXPECT_EQ(ScreenAttribute(34, 4), 0x0D);

    // The key box, blue on grey, its key names in magenta.
    EXPECT_EQ(ScreenText(23, 10, 36), " \xC9" + Repeat(0xCD, 32) + "\xBB ");
    EXPECT_EQ(ScreenText(22, 11, 38), " \xC9\xBC" + std::string(32, ' ') + "\xC8\xBB ");
    EXPECT_EQ(ScreenText(22, 12, 38), " \xBA    While Frostlin is running:    \xBA ");
    EXPECT_EQ(ScreenText(22, 13, 38), " \xBA      \"Q\" or <Esc> Will Quit      \xBA ");
    EXPECT_EQ(ScreenText(22, 14, 38), " \xBA          \"P\" Will Pause          \xBA ");
    EXPECT_EQ(ScreenText(22, 15, 38), " \xBA       \"R\" Will Return Here       \xBA ");
    EXPECT_EQ(ScreenText(22, 16, 38), " \xBA Any Other Key Restarts Frostlin  \xBA ");
    EXPECT_EQ(ScreenText(22, 17, 38), " \xC8\xBB" + std::string(32, ' ') + "\xC9\xBC ");
    EXPECT_EQ(ScreenText(23, 18, 36), " \xC8" + Repeat(0xCD, 32) + "\xBC ");
    EXPECT_EQ(ScreenAttribute(30, 13), 0x71);
    for (int column : {31, 37, 38, 39, 40, 41})
        EXPECT_EQ(ScreenAttribute(column, 13), 0x75);
    EXPECT_EQ(ScreenAttribute(35, 14), 0x75);
    EXPECT_EQ(ScreenAttribute(32, 15), 0x75);

    EXPECT_EQ(ScreenText(23, 21, 35), "Bash a \"C\" to Customize Frostlin or");
    EXPECT_EQ(ScreenAttribute(31, 21), 0x0D);
    EXPECT_EQ(ScreenAttribute(30, 21), 0x05);
    EXPECT_EQ(ScreenText(26, 22, 28), "Any Other Key to Continue...");
}

} // namespace
