#include "frostlin/menus.h"

#include <gtest/gtest.h>

#include <string>

#include "fixture.h"
#include "frostlin/frostlin.h"
#include "platform/console.h"
#include "platform/testing.h"

namespace {

// Menu window cells on the screen: column + 7, row + 9.
constexpr int ScreenColumn(int column) {
    return MenuLeft - 1 + column;
}
constexpr int ScreenRow(int row) {
    return MenuTop - 1 + row;
}

enum class Screen { Geometry, Timing };

struct NumberEntryCase {
    const char* name;
    Screen screen;
    const char* typed;
    int value;    // the setting afterwards
    bool refused; // answered by the error line and a new prompt
    // Where the error line and the new prompt end up; the Geometry screen
    // has scrolled twice by its last prompt.
    int errorRow;
    int promptRow;
};

const NumberEntryCase NumberEntryCases[] = {
    {"FourDigitsKeepThree", Screen::Geometry, "1234", 123, false, 0, 0},
    {"TrailingBlankIsRefused", Screen::Geometry, "12 ", 0, true, 6, 7},
    {"DollarReadsHexadecimal", Screen::Geometry, "$FF", 255, false, 0, 0},
    {"FiveDigitDelayKeepsFour", Screen::Timing, "10000", 1000, false, 0, 0},
    {"NegativeDelayIsRefused", Screen::Timing, "-1", 0, true, 11, 12},
};

class NumberEntry : public FrostlinTest, public ::testing::WithParamInterface<NumberEntryCase> {};

TEST_P(NumberEntry, TypedNumberSetsTheValueOrIsRefused) {
    const NumberEntryCase& entry = GetParam();
    std::string keys = std::string(entry.typed) + "\r";
    if (entry.refused) keys += "\r"; // Enter at the new prompt keeps the 0 it shows
    // The Geometry screen asks for the straight proportion first, then five more.
    if (entry.screen == Screen::Geometry) keys += "\r\r\r\r\r";
    TypeText(keys.c_str());

    SetTextWindow(MenuLeft, MenuTop, MenuRight, MenuBottom);
    if (entry.screen == Screen::Geometry) {
        GeometryMenu();
        EXPECT_EQ(Frostlin.settings.BlockProportions[Straight], entry.value);
        // The others kept their defaults and the draw follows the new value.
        EXPECT_EQ(Frostlin.settings.BlockProportions[Tee], 1);
        EXPECT_EQ(Frostlin.settings.ProportionTotal, entry.value + 3);
        EXPECT_EQ(Frostlin.settings.DrawThresholds[0], entry.value);
    } else {
        TimingMenu();
        EXPECT_EQ(Frostlin.settings.GenerationDelay, entry.value);
    }

    if (entry.refused) {
        if (entry.screen == Screen::Geometry) {
            EXPECT_EQ(ScreenText(ScreenColumn(24), ScreenRow(entry.errorRow), 21),
                      "<< Must Be Integer >>");
            EXPECT_EQ(ScreenText(ScreenColumn(30), ScreenRow(entry.promptRow), 15),
                      "Straight [0] : ");
        } else {
            EXPECT_EQ(ScreenText(ScreenColumn(16), ScreenRow(entry.errorRow), 37),
                      "<< Must Be Integer Between 0..9999 >>");
            EXPECT_EQ(ScreenText(ScreenColumn(27), ScreenRow(entry.promptRow), 12), "Delay [0] : ");
        }
    } else if (entry.screen == Screen::Geometry) {
        // Accepted at once: the Tee prompt follows on the next row.
        EXPECT_EQ(ScreenText(ScreenColumn(22), ScreenRow(8), 3), "\xCD\xCB\xCD");
        EXPECT_EQ(ScreenText(ScreenColumn(35), ScreenRow(8), 9), "Tee [1] :");
    } else {
        EXPECT_EQ(ScreenText(ScreenColumn(1), ScreenRow(11), 66), std::string(66, ' '));
    }
    EXPECT_EQ(TextAttribute() & 0x0F, 1); // screens return in blue
}

INSTANTIATE_TEST_SUITE_P(Frostlin, NumberEntry, ::testing::ValuesIn(NumberEntryCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
