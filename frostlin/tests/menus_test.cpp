/*
 * Runs the customisation menu and its screens on the emulated text screen, then checks the
 * settings they changed and the characters and colours they left. The tests share one pattern:
 * queue the keys, call the screen, and compare once it has returned. The keys have to be queued
 * first, because the call comes back after it has read the key that ends the screen. Settings, key
 * queue and text screen are global, so each expected value builds on the defaults the test starts
 * from. Most layout checks are tables of cases in menu window cells, which two helpers turn into
 * screen cells.
 */
#include "frostlin/menus.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "fixture.h"
#include "frostlin/frostlin.h"
#include "platform/video/console.h"
#include "testkit/testing.h"

namespace {

// Menu window cells on the screen: column + 7, row + 9.
constexpr int ScreenColumn(int column) {
    // Cells count from 1, hence the - 1: column 1 of the window is MenuLeft itself, screen column
    // 8.
    return MenuLeft - 1 + column;
}
constexpr int ScreenRow(int row) {
    return MenuTop - 1 + row;
}

enum class Screen { Geometry, Timing };

// One number typed at the first prompt of a screen. A refused number leaves 0 in the setting, so
// value is 0 in those cases too.
struct NumberEntryCase {
    const char* name;
    Screen screen;
    const char* typed;
    int value;    // the setting afterwards
    bool refused; // answered by the error line and a new prompt
    // Where the error line and the new prompt end up; the Geometry screen
    // has scrolled twice by its last prompt.
    int errorRow;
    // Both are rows of the menu window, left 0 where nothing is refused. The straight prompt
    // stands on row 7, so the error lands on 8 and the new prompt on 9; two scrolls bring them to
    // 6 and 7. The delay prompt on row 10 does not scroll, which gives 11 and 12.
    int promptRow;
};

// GoogleTest finds this overload by the argument's type and prints the case name in a failure
// instead of the raw bytes of the struct.
void PrintTo(const NumberEntryCase& c, std::ostream* os) {
    *os << c.name;
}

// The proportion field keeps three characters and the delay field four, so "1234" becomes 123 and
// "10000" becomes 1000. Proportions may be negative, while a delay has to lie in 0..9999.
const NumberEntryCase NumberEntryCases[] = {
    {"FourDigitsKeepThree", Screen::Geometry, "1234", 123, false, 0, 0},
    {"TrailingBlankIsRefused", Screen::Geometry, "12 ", 0, true, 6, 7},
    {"DollarReadsHexadecimal", Screen::Geometry, "$FF", 255, false, 0, 0},
    {"LowerCaseHexadecimal", Screen::Geometry, "$a", 10, false, 0, 0},
    {"NegativeProportionIsAccepted", Screen::Geometry, "-99", -99, false, 0, 0},
    {"ZeroProportionIsAccepted", Screen::Geometry, "0", 0, false, 0, 0},
    {"LeadingBlanksAndPlus", Screen::Geometry, " +7", 7, false, 0, 0},
    {"DollarAloneIsRefused", Screen::Geometry, "$", 0, true, 6, 7},
    {"SignAloneIsRefused", Screen::Geometry, "-", 0, true, 6, 7},
    {"BlanksAloneAreRefused", Screen::Geometry, "   ", 0, true, 6, 7},
    {"LettersAreRefused", Screen::Geometry, "abc", 0, true, 6, 7},
    {"FiveDigitDelayKeepsFour", Screen::Timing, "10000", 1000, false, 0, 0},
    {"LargestDelay", Screen::Timing, "9999", 9999, false, 0, 0},
    {"HexadecimalDelay", Screen::Timing, "$FFF", 4095, false, 0, 0},
    {"NegativeDelayIsRefused", Screen::Timing, "-1", 0, true, 11, 12},
    {"LettersAtTheDelayAreRefused", Screen::Timing, "ten", 0, true, 11, 12},
};

// The parameter interface is added separately because FrostlinTest is already a test fixture;
// TestWithParam would bring in a second test base.
class NumberEntry : public FrostlinTest, public ::testing::WithParamInterface<NumberEntryCase> {};

TEST_P(NumberEntry, TypedNumberSetsTheValueOrIsRefused) {
    const NumberEntryCase& entry = GetParam();
    // For "abc" on the Geometry screen the queue holds seven Enters: one ends the refused text,
    // one accepts the 0 at the new prompt, and five keep the remaining proportions. One too few
    // would leave the screen without an answer.
    std::string keys = std::string(entry.typed) + "\r";
    if (entry.refused) keys += "\r"; // Enter at the new prompt keeps the 0 it shows
    // The Geometry screen asks for the straight proportion first, then five more.
    if (entry.screen == Screen::Geometry) keys += "\r\r\r\r\r";
    TypeText(keys.c_str());

    // The screen is called directly and not through CustomizationMenu, so the test selects the
    // window that its rows and columns are relative to.
    SetTextWindow(MenuLeft, MenuTop, MenuRight, MenuBottom);
    if (entry.screen == Screen::Geometry) {
        GeometryMenu();
        EXPECT_EQ(Frostlin.settings.BlockProportions[Straight], entry.value);
        // The others kept their defaults and the draw follows the new value.
        EXPECT_EQ(Frostlin.settings.BlockProportions[Tee], 1);
        // The 3 is the sum of the other defaults: Tee, right turn and left turn at 1 each, both
        // branches at 0. Typing -99 therefore gives a total of -96.
        EXPECT_EQ(Frostlin.settings.ProportionTotal, entry.value + 3);
        // The thresholds are running sums of the proportions, so the first equals the straight
        // proportion alone.
        EXPECT_EQ(Frostlin.settings.DrawThresholds[0], entry.value);
    } else {
        TimingMenu();
        EXPECT_EQ(Frostlin.settings.GenerationDelay, entry.value);
    }

    if (entry.refused) {
        if (entry.screen == Screen::Geometry) {
            EXPECT_EQ(ScreenText(ScreenColumn(24), ScreenRow(entry.errorRow), 21),
                      "<< Must Be Integer >>");
            // The brackets show 0 and no longer the default 9: the refused entry has already
            // replaced the setting, and a bare Enter keeps that 0.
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
        // Row 11 is where a refusal would have put its error line.
        EXPECT_EQ(ScreenText(ScreenColumn(1), ScreenRow(11), 66), std::string(66, ' '));
    }
    // The low four bits of a text attribute are the foreground colour, the high bits the
    // background; 1 is blue.
    EXPECT_EQ(TextAttribute() & 0x0F, 1); // screens return in blue
}

INSTANTIATE_TEST_SUITE_P(Frostlin, NumberEntry, ::testing::ValuesIn(NumberEntryCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The screen the menus draw on: the title screen's black, so the panel's
// grey shows where it ends.
void BlackScreen() {
    // ClearWindow fills the current window with the current colours, so the full window and both
    // colours have to be set before it.
    SetTextWindow(1, 1, 80, 25);
    SetTextBackground(0);
    SetTextColor(0);
    ClearWindow();
}

bool Grey(int column, int row) {
    // Drops the foreground bits: 0x71 and 0x75 both give 7, the grey background, whatever the text
    // colour.
    return (ScreenAttribute(column, row) >> 4) == 7;
}

TEST_F(FrostlinTest, CustomizationMenuSitsOnItsRoundedGreyPanel) {
    BlackScreen();
    // The R for RUN! ends the menu; without it the call would wait for a key.
    TypeText("r");
    CustomizationMenu();

    for (int row = 9; row <= 23; ++row) {
        const bool edge = row == 9 || row == 23;
        // The top and bottom rows are one cell shorter at each end, columns 7 to 74 against 6 to
        // 75, which rounds the corners. Testing the cells on both sides of each end pins down the
        // exact width.
        const int first = edge ? 7 : 6, last = edge ? 74 : 75;
        EXPECT_FALSE(Grey(first - 1, row)) << row;
        EXPECT_TRUE(Grey(first, row)) << row;
        EXPECT_TRUE(Grey(last, row)) << row;
        EXPECT_FALSE(Grey(last + 1, row)) << row;
    }

    // The stepped box from column 18 to 49 of the menu window.
    EXPECT_EQ(ScreenText(ScreenColumn(19), ScreenRow(1), 30), "\xC9" + Repeat(0xCD, 28) + "\xBB");
    EXPECT_EQ(ScreenText(ScreenColumn(18), ScreenRow(2), 2), "\xC9\xBC");
    EXPECT_EQ(ScreenText(ScreenColumn(48), ScreenRow(2), 2), "\xC8\xBB");
    EXPECT_EQ(ScreenText(ScreenColumn(18), ScreenRow(7), 1), "\xBA");
    EXPECT_EQ(ScreenText(ScreenColumn(49), ScreenRow(7), 1), "\xBA");
    EXPECT_EQ(ScreenText(ScreenColumn(18), ScreenRow(12), 2), "\xC8\xBB");
    EXPECT_EQ(ScreenText(ScreenColumn(48), ScreenRow(12), 2), "\xC9\xBC");
    EXPECT_EQ(ScreenText(ScreenColumn(19), ScreenRow(13), 30), "\xC8" + Repeat(0xCD, 28) + "\xBC");
    EXPECT_EQ(ScreenAttribute(ScreenColumn(18), ScreenRow(7)), 0x71);

    // The choices, their initials in magenta.
    EXPECT_EQ(ScreenText(ScreenColumn(25), ScreenRow(3), 18), "CUSTOMIZATION MENU");
    EXPECT_EQ(ScreenAttribute(ScreenColumn(25), ScreenRow(3)), 0x75);
    const char* choices[] = {"Geometry", "Color", "Size", "Pause", "Timing"};
    for (int i = 0; i < 5; ++i) {
        // Eight cells are read for every choice, the length of "Geometry", and cut to the choice's
        // own length before comparing.
        EXPECT_EQ(ScreenText(ScreenColumn(30), ScreenRow(5 + i), 8).substr(0, strlen(choices[i])),
                  choices[i]);
        EXPECT_EQ(ScreenAttribute(ScreenColumn(30), ScreenRow(5 + i)), 0x75) << choices[i];
        // The second letter has to be blue again, which shows that the magenta stops after the
        // initial.
        EXPECT_EQ(ScreenAttribute(ScreenColumn(31), ScreenRow(5 + i)), 0x71) << choices[i];
    }
    EXPECT_EQ(ScreenText(ScreenColumn(32), ScreenRow(11), 4), "RUN!");
    EXPECT_EQ(ScreenAttribute(ScreenColumn(32), ScreenRow(11)), 0x75);
    EXPECT_EQ(ScreenText(ScreenColumn(19), ScreenRow(4), 30), std::string(30, ' '));

    // The cursor was parked in the window's corner, on a grey cell.
    EXPECT_EQ(TheMachine().cursorColumn[0], MenuLeft - 1);
    EXPECT_EQ(TheMachine().cursorRow[0], MenuTop - 1);
    // Grey on grey, so a character in this cell cannot be seen.
    EXPECT_EQ(ScreenAttribute(MenuLeft, MenuTop), 0x77);
    EXPECT_EQ(TextAttribute() & 0x0F, 1);
}

// Each screen as it waits for its answer: its texts at their places in the
// menu window, and the letters it takes in magenta.
struct Text {
    int column, row;
    std::string text;
    int color = 1; // of its last character
};
// One screen with its expected picture. The keys have to carry the screen to its end, so Geometry
// needs six Enters, one for each proportion.
struct LayoutCase {
    const char* name;
    void (*show)();
    const char* keys; // what ends the screen
    std::vector<Text> texts;
    // Menu window cells, column first, that must be magenta on grey.
    std::vector<std::pair<int, int>> highlighted;
};
void PrintTo(const LayoutCase& c, std::ostream* os) {
    *os << c.name;
}

// Has to stay above LayoutCases: both are built at run time in the order of their definitions, and
// the table copies this string.
const std::string Accept = "(Press \x11\xC4\xD9 to accept [default])";

const LayoutCase LayoutCases[] = {
    {"Geometry",
     GeometryMenu,
     "\r\r\r\r\r\r",
     {{1, 2, "Frostlin has 6 basic building blocks: Straight, Tee, Right & Left"},
      {1, 3, "Turns, and Right & Left Branches. Changing the default proportions"},
      {1, 4, "of these building blocks will alter the shape of the Frostlins."},
      {18, 5, Accept},
      {23, 7, "\xBA      Straight [9] : "},
      {22, 8, "\xCD\xCB\xCD          Tee [1] : "},
      {23, 9, "\xC9\xCD   Right Turn [1] : "},
      {22, 10, "\xCD\xBB     Left Turn [1] : "},
      {23, 11, "\xCC\xCD Right Branch [0] : "},
      {22, 12, "\xCD\xB9   Left Branch [0] : "}},
     {{23, 7}, {24, 8}, {24, 9}, {22, 10}, {23, 11}, {22, 12}}},
    {"Size",
     SizeMenu,
     "3",
     {{7, 1, "Choose the Maximum number of Branches allowed per Limb:"},
      {25, 2, "[Currently :  128]"},
      {24, 3, "\xC9" + Repeat(0xCD, 18) + "\xBB"},
      {23, 4, "\xC9\xBC"},
      {30, 5, "1 - 8192"},
      {30, 6, "2 - 4096"},
      {30, 7, "3 - 2048"},
      {30, 8, "4 - 1024"},
      {30, 9, "5 - 512"},
      {30, 10, "6 - 256"},
      {30, 11, "7 - 128"},
      {24, 13, "\xC8" + Repeat(0xCD, 18) + "\xBC"}},
     {{30, 5}, {30, 8}, {30, 11}}},
    {"Color",
     ColorMenu,
     "4",
     {{19, 1, "\xC9" + Repeat(0xCD, 28) + "\xBB"},
      {24, 3, "CUSTOM COLOR MENU", 5},
      {25, 4, "1 - Red & Yellow"},
      {25, 5, "2 - Blue & Magenta"},
      {25, 6, "3 - White & Blue"},
      {25, 7, "4 - Green & Blue"},
      {25, 8, "5 - MultiColor"},
      {27, 9, "Red     Magenta"},
      {27, 10, "Blue    Green"},
      {27, 11, "Yellow  Negative"}},
     {{24, 3},
      {40, 3},
      {25, 4},
      {25, 8},
      {27, 9},
      {27, 10},
      {27, 11},
      {35, 9},
      {35, 10},
      {35, 11}}},
    {"Pause",
     PauseMenu,
     "y",
     {{3, 2, "By default, Frostlin starts a new pattern whenever the maximum"},
      {2, 3, "number of allowed branches (SIZE) is reached;  a \"Y\" answer will"},
      {2, 4, "cause Frostlin to wait for a key to be pressed before restarting"},
      {17, 8, "\xC9" + Repeat(0xCD, 32) + "\xBB"},
      {16, 9, "\xC9\xBC"},
      {16, 10, "\xBA  Pause between Frostlins? [Y,N]  \xBA"},
      {16, 11, "\xC8\xBB"},
      {17, 12, "\xC8" + Repeat(0xCD, 32) + "\xBC"}},
     {}},
    {"Timing",
     TimingMenu,
     "\r",
     {{5, 3, "Frostlin was designed to run as fast as possible, however,"},
      {5, 4, "you may find that it is more interesting to watch if the"},
      {5, 5, "Frostlin is drawn more slowly.  Enter below the number of"},
      {5, 6, "milliseconds you wish Frostlin to delay between cycles."},
      {18, 7, Accept},
      {27, 10, "Delay [0] : "}},
     {}},
};

class MenuScreenLayout : public FrostlinTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(MenuScreenLayout, ShowsItsTextsAtTheirPlaces) {
    const LayoutCase& layout = GetParam();
    // The Size screen prints the current limit, and its case expects 128 in "[Currently :  128]".
    Frostlin.settings.BranchLimit = 128;
    BlackScreen();
    // Comes after BlackScreen, which sets a black background and the full window. The grey is
    // needed because the highlighted cells are compared with the whole attribute 0x75, background
    // included.
    SetTextBackground(7);
    SetTextWindow(MenuLeft, MenuTop, MenuRight, MenuBottom);
    TypeText(layout.keys);
    layout.show();

    for (const Text& t : layout.texts) {
        EXPECT_EQ(
            ScreenText(ScreenColumn(t.column), ScreenRow(t.row), static_cast<int>(t.text.size())),
            t.text)
            << "at " << t.column << "," << t.row;
        // The last character is tested because the first is often a magenta initial. "CUSTOM COLOR
        // MENU" starts at column 24 and has 17 characters, so the cell is 24 + 17 - 1 = 40, and it
        // is magenta at both ends.
        EXPECT_EQ(ScreenAttribute(ScreenColumn(t.column + static_cast<int>(t.text.size()) - 1),
                                  ScreenRow(t.row)) &
                      0x0F,
                  t.color)
            << "at " << t.column << "," << t.row;
    }
    for (auto [column, row] : layout.highlighted)
        EXPECT_EQ(ScreenAttribute(ScreenColumn(column), ScreenRow(row)), 0x75)
            << "at " << column << "," << row;
    EXPECT_EQ(TextAttribute() & 0x0F, 1);
}

INSTANTIATE_TEST_SUITE_P(Frostlin, MenuScreenLayout, ::testing::ValuesIn(LayoutCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The single-key screens: keys they do not take only redraw them, the one
// they take sets the setting and ends them.
struct ChoiceCase {
    const char* name;
    void (*show)();
    // Key words instead of text, so that arrow keys can stand in the list. The last key is the one
    // the screen takes; those before it must be passed over.
    std::vector<uint16_t> keys;
    // A pointer to member lets one test read different settings. The pause flag is not an int16_t,
    // so it cannot be named this way.
    int16_t CrystalSettings::*field; // or the pause flag when null
    int expected;
};
void PrintTo(const ChoiceCase& c, std::ostream* os) {
    *os << c.name;
}

uint16_t Key(char c) {
    // The cast keeps characters above 127 from being sign-extended on their way to a key word.
    return KeyWordForCharacter(static_cast<uint8_t>(c));
}

// Each size digit halves the limit of the one before, from 8192 at 1 down to 128 at 7. Colour
// letters work in either case and follow the digits: M, R, B, Y, G and N give 6 to 11.
const ChoiceCase ChoiceCases[] = {
    {"SizeSeven",
     SizeMenu,
     {Key('8'), Key('0'), Key('x'), Key('7')},
     &CrystalSettings::BranchLimit,
     128},
    {"SizeOneAfterAnArrow",
     SizeMenu,
     {ExtendedKeyWord(ScanUp), Key('1')},
     &CrystalSettings::BranchLimit,
     8192},
    {"SizeFour", SizeMenu, {Key('4')}, &CrystalSettings::BranchLimit, 1024},
    {"ColorDigit", ColorMenu, {Key('6'), Key('0'), Key('1')}, &CrystalSettings::ColorScheme, 1},
    {"ColorLowerM", ColorMenu, {Key('x'), Key('m')}, &CrystalSettings::ColorScheme, 6},
    {"ColorUpperM", ColorMenu, {Key('M')}, &CrystalSettings::ColorScheme, 6},
    {"ColorRed", ColorMenu, {Key('r')}, &CrystalSettings::ColorScheme, 7},
    {"ColorBlue", ColorMenu, {Key('B')}, &CrystalSettings::ColorScheme, 8},
    {"ColorYellow", ColorMenu, {Key('y')}, &CrystalSettings::ColorScheme, 9},
    {"ColorGreen",
     ColorMenu,
     {ExtendedKeyWord(ScanDown), Key('g')},
     &CrystalSettings::ColorScheme,
     10},
    {"ColorNegative", ColorMenu, {Key(27), Key('n')}, &CrystalSettings::ColorScheme, 11},
    {"PauseYes", PauseMenu, {Key('q'), Key('\r'), Key('y')}, nullptr, 1},
    {"PauseNo", PauseMenu, {Key('N')}, nullptr, 0},
};

class SingleKeyScreen : public FrostlinTest, public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(SingleKeyScreen, TakesOnlyItsKeys) {
    const ChoiceCase& choice = GetParam();
    // Starts the flag at the opposite of the expected answer, so a screen that changes nothing
    // fails. The cases with a field do not look at it.
    Frostlin.settings.PauseBetweenFigures = choice.expected == 0;
    SetTextWindow(MenuLeft, MenuTop, MenuRight, MenuBottom);
    for (uint16_t key : choice.keys)
        PushKey(key);
    choice.show();
    if (choice.field != nullptr)
        EXPECT_EQ(Frostlin.settings.*choice.field, choice.expected);
    else
        EXPECT_EQ(Frostlin.settings.PauseBetweenFigures, choice.expected == 1);
    // A screen that wrongly took an earlier key would have returned with the later ones still
    // queued.
    EXPECT_FALSE(KeyWaiting()); // every key was read, none left for the menu
}

INSTANTIATE_TEST_SUITE_P(Frostlin, SingleKeyScreen, ::testing::ValuesIn(ChoiceCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FrostlinTest, MenuChoicesReachTheirScreensAndRunReturns) {
    // Unknown keys, an extended key among them, only redraw the menu.
    BlackScreen();
    PushKey(Key('z'));
    PushKey(ExtendedKeyWord(ScanF1));
    // Read in order: S and 6 set the size, C and 2 the colour, P and Y the pause, T and 250 with
    // Enter the delay. G opens Geometry, where x is refused and seven Enters follow, as for any
    // refused proportion. The final R leaves the menu.
    TypeText("s6c2pyt250\rgx\r\r\r\r\r\r\rR");
    CustomizationMenu();
    EXPECT_EQ(Frostlin.settings.BranchLimit, 256);
    EXPECT_EQ(Frostlin.settings.ColorScheme, 2);
    EXPECT_TRUE(Frostlin.settings.PauseBetweenFigures);
    EXPECT_EQ(Frostlin.settings.GenerationDelay, 250);
    // The Geometry screen refused the x, then kept every other proportion.
    EXPECT_EQ(Frostlin.settings.BlockProportions[Straight], 0);
    // With straight at 0 the proportions are 0, 1, 1, 1, 0, 0, so the running sums are 0, 1, 2, 3,
    // 3, 3. A block with proportion 0 repeats the threshold before it.
    EXPECT_EQ(Frostlin.settings.ProportionTotal, 3);
    EXPECT_EQ(Frostlin.settings.DrawThresholds[0], 0);
    EXPECT_EQ(Frostlin.settings.DrawThresholds[3], 3);
    EXPECT_EQ(Frostlin.settings.DrawThresholds[4], 3);
    // An empty queue shows that each screen took exactly its own keys and handed the next one back
    // to the menu.
    EXPECT_FALSE(KeyWaiting());
}

} // namespace
