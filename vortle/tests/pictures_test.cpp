/*
 * Runs the picture commands RunGo and RunAutoCycle inside the test itself and checks what they
 * leave in the Vortle state, on the screen and on the machine's clock. The keys that end a picture
 * have to be pushed before the call, because the test goes on only when the command is over.
 * ExitCodeOfCall then gives the code a quitting command ended with, or -1 when it came back to the
 * menu screen. The last two tests call AutoCycle's random choosers thousands of times and compare
 * how often each outcome turns up.
 */
#include "vortle/pictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "fixture.h"
#include "platform/machine/governor.h"
#include "platform/machine/keyboard.h"
#include "vortle/colours.h"

namespace {

class VortlePictures : public VortleTest {
  protected:
    void SetUp() override {
        VortleTest::SetUp();
        ShowVortleMenuScreen();
        // The shape a quitting picture must put back. It differs from the 0x0F0F the menu screen
        // sets, so the tests can tell a restored cursor from an untouched one.
        Vortle.SavedCursorShape = 0x0607;
    }
};

TEST_F(VortlePictures, TheMenuScreenHasItsBarWindowAndFooter) {
    const std::string footer = "               Use: FILE + GO! or FILE + AutoCycle to show Vortles";
    EXPECT_EQ(ScreenText(1, 25, 80), footer + std::string(80 - footer.size(), ' '));
    // An attribute holds the background in its high four bits and the text colour in its low four:
    // 0x2E is yellow (14) on green (2).
    EXPECT_EQ(ScreenAttribute(16, 25), 0x2E);   // "Use:" yellow on green
    EXPECT_EQ(ScreenAttribute(21, 25), 0x2F);   // "FILE + GO! " white
    EXPECT_EQ(ScreenAttribute(32, 25), 0x2E);   // "or "
    EXPECT_EQ(ScreenAttribute(35, 25), 0x2F);   // "FILE + AutoCycle "
    EXPECT_EQ(ScreenAttribute(52, 25), 0x2E);   // "to show Vortles"
    EXPECT_EQ(ScreenAttribute(80, 25) >> 4, 2); // the rest of the row green
    EXPECT_EQ(ScreenText(28, 9, 20), "* CURRENT SETTINGS *");
    EXPECT_EQ(ScreenAttribute(1, 1), 0x2E);    // the bar on row 1
    EXPECT_EQ(ScreenAttribute(1, 12) >> 4, 0); // black around the window
    EXPECT_EQ(TheMachine().cursorShape, 0x0F0F);
}

TEST_F(VortlePictures, EscQAndQEndAPictureWithExitCodeZero) {
    for (uint8_t key : {uint8_t(27), uint8_t('Q'), uint8_t('q')}) {
        // Back to the menu screen's shape, or the 0x0607 left by the key before would satisfy the
        // check after RunGo.
        SetCursorShape(0x0F0F);
        PushKey(KeyWordForCharacter(key));
        EXPECT_EQ(ExitCodeOfCall(RunGo), 0) << key;
        EXPECT_EQ(TheMachine().cursorShape, 0x0607) << key;
        EXPECT_EQ(TheMachine().displayMode, ColourTextMode) << key;
        PushKey(KeyWordForCharacter(key));
        EXPECT_EQ(ExitCodeOfCall(RunAutoCycle), 0) << key;
        EXPECT_EQ(TheMachine().cursorShape, 0x0607) << key;
    }
}

TEST_F(VortlePictures, AnyOtherKeyReturnsToTheMenuScreen) {
    PushKey(KeyWordForCharacter(' '));
    EXPECT_EQ(ExitCodeOfCall(RunGo), -1);
    EXPECT_EQ(ScreenText(28, 9, 20), "* CURRENT SETTINGS *");
    EXPECT_FALSE(KeyWaiting());
    // Of an arrow only the 0 is read; its scan code waits for the command loop.
    Press({Right});
    EXPECT_EQ(ExitCodeOfCall(RunGo), -1);
    ASSERT_TRUE(KeyWaiting());
    EXPECT_EQ(ReadKey(), ScanRight);
}

TEST_F(VortlePictures, GoPicksItsRunAndLeavesThePictureForTheFrameBuffer) {
    Vortle.settings = {1536, 9999, 1, 1, 1, 0};
    // A stale index: without clearing, one plot would leave 78, while a cleared ring starts at 1
    // and ends at 2.
    Vortle.EchoIndex = 77;
    PushKey(KeyWordForCharacter('x'));
    RunGo();
    EXPECT_EQ(Vortle.RunVariant, 0);
    EXPECT_EQ(Vortle.EchoIndex, 2); // the ring was cleared before the one cycle
    Vortle.settings.DelayFactor = 1;
    PushKey(KeyWordForCharacter('x'));
    RunGo();
    EXPECT_EQ(Vortle.RunVariant, 4);
}

TEST_F(VortlePictures, AutoCycleSpaceStartsTheNextCycleAndTheWindowShowsTheLastNumbers) {
    Vortle.settings.DelayFactor = 3;
    Press({Space, Space, Plain('x')});
    EXPECT_EQ(ExitCodeOfCall(RunAutoCycle), -1);
    EXPECT_FALSE(KeyWaiting()); // three cycles, one key each
    EXPECT_EQ(Vortle.settings.DelayFactor, 3);
    const VortleSettings& s = Vortle.settings;
    auto shown = [](int column, int row) { return ScreenText(column, row, 4); };
    // Pads to the field's four columns. The count is unsigned, so a value of five characters would
    // wrap it; AutoCycle's numbers stay below 9999.
    auto text = [](int16_t v) {
        std::string t = std::to_string(v);
        return t + std::string(4 - t.size(), ' ');
    };
    EXPECT_EQ(shown(33, 11), text(s.Average));
    EXPECT_EQ(shown(33, 14), text(s.Echo));
    EXPECT_EQ(shown(33, 17), text(s.Straight));
    EXPECT_EQ(shown(58, 11), text(s.VortleCount));
    EXPECT_EQ(shown(58, 14), text(s.StepCount));
}

// A negative Delay Factor picks a fast run for GO, which never waits, but
// the general run and AutoCycle's bounded run wait 65536 plus the value
// after every cycle, on the machine's clock.
struct PictureDelayCase {
    const char* name;
    void (*command)();
    int16_t vortles, steps, delay;
    uint64_t milliseconds; // per cycle
};

TEST_F(VortlePictures, ANegativeDelayWaitsAsUnsignedInTheGeneralAndBoundedRuns) {
    // Two vortles with two steps have a fast run of their own and wait nothing; three vortles or
    // three steps fall to the general run. For AutoCycle, -20000 gives 65536 - 20000 = 45536.
    const PictureDelayCase cases[] = {
        {"GO, fast run", RunGo, 2, 2, -1, 0},
        {"GO, fast run", RunGo, 1, 1, -32768, 0},
        {"GO, general run", RunGo, 3, 1, -1, 65535},
        {"GO, general run", RunGo, 1, 3, -32768, 32768},
        {"AutoCycle", RunAutoCycle, 2, 2, -1, 65535},
        {"AutoCycle", RunAutoCycle, 2, 2, -20000, 45536},
    };
    RunOnVirtualTimeOnly();
    for (const PictureDelayCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << ", delay " << c.delay);
        Vortle.settings = {1536, 4999, 1, c.vortles, c.steps, c.delay};
        PushKey(KeyWordForCharacter('x')); // one cycle, then back to the menu
        const uint64_t start = VirtualNanoseconds();
        EXPECT_EQ(ExitCodeOfCall(c.command), -1);
        EXPECT_EQ(Vortle.CyclesRun, 1u);
        EXPECT_EQ(VirtualNanoseconds() - start, c.milliseconds * 1'000'000);
        EXPECT_EQ(Vortle.settings.DelayFactor, c.delay);
    }
}

TEST_F(VortlePictures, AutoCycleSettingsArePresetsOrWithinTheirRanges) {
    int presetOne = 0, presetTwo = 0;
    std::map<int16_t, int> steps;
    for (int i = 0; i < 6000; ++i) {
        Vortle.settings.DelayFactor = 42;
        ChooseAutoCycleSettings();
        const VortleSettings& s = Vortle.settings;
        ASSERT_EQ(s.DelayFactor, 42);
        // Both presets lie within the ranges below as well. They are taken out first because their
        // step counts of 2 and 1 would distort the ratio checked at the end.
        if (s.StepCount == 2 && s.VortleCount == 3 && s.Straight == 1 && s.Average == 2222 &&
            s.Echo == 4444) {
            ++presetOne;
            continue;
        }
        if (s.StepCount == 1 && s.VortleCount == 4 && s.Straight == 8 && s.Average == 1111 &&
            s.Echo == 1111) {
            ++presetTwo;
            continue;
        }
        ++steps[s.StepCount];
        ASSERT_GE(s.StepCount, 1);
        ASSERT_LE(s.StepCount, 4);
        ASSERT_GE(s.VortleCount, 1);
        ASSERT_LE(s.VortleCount, 10);
        ASSERT_GE(s.Straight, 1);
        ASSERT_LE(s.Straight, 10);
        ASSERT_GE(s.Average, 100);
        ASSERT_LE(s.Average, 3432);
        ASSERT_GE(s.Echo, 100);
        // The division drops its remainder: with Straight 10 the limit is 999, so Echo is at most
        // 998.
        ASSERT_LT(s.Echo, 9999 / s.Straight);
    }
    // Each preset one time in six, and a single step twice as likely as two.
    EXPECT_NEAR(presetOne, 1000, 150);
    // 6000 / 6 is 1000. The spread of such a count is about 29, so 150 leaves ample room.
    EXPECT_NEAR(presetTwo, 1000, 150);
    EXPECT_NEAR(static_cast<double>(steps[1]) / steps[2], 2.0, 0.4);
}

TEST_F(VortlePictures, AutoCycleTablesArePredefinedOrRandom) {
    const PredefinedTable* tables[] = {&GreenTable, &MagentaTable, &BrownTable,
                                       &BlueTable,  &RedTable,     &MultiTable};
    int predefined = 0;
    for (int i = 0; i < 2000; ++i) {
        ChooseAutoCycleTable();
        // Slots 1 to 15; slot 0 is left out of the comparison.
        const std::vector<int16_t> t(Vortle.ColorTable + 1, Vortle.ColorTable + 16);
        bool isPredefined = false;
        for (const PredefinedTable* p : tables)
            isPredefined = isPredefined || std::equal(t.begin(), t.end(), *p);
        if (isPredefined) {
            ++predefined;
            continue;
        }
        ASSERT_LE(std::set<int16_t>(t.begin(), t.end()).size(), 3u);
    }
    // Six tables in ten are predefined: 2000 * 0.6 = 1200.
    EXPECT_NEAR(predefined, 1200, 150);
}

} // namespace
