#include "vortle/engine.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <utility>

#include "fixture.h"
#include "platform/base/keys.h"
#include "platform/machine/governor.h"
#include "platform/machine/keyboard.h"
#include "vortle/colours.h"

namespace {

using VortleEngine = VortleTest;

void ExpectWalkerInQuadrant(const Walker& w) {
    EXPECT_GE(w.X, 1);
    EXPECT_LE(w.X, 319);
    EXPECT_GE(w.Y, 1);
    EXPECT_LE(w.Y, 174);
    EXPECT_GE(w.DX, -2);
    EXPECT_LE(w.DX, 2);
    EXPECT_GE(w.DY, -1);
    EXPECT_LE(w.DY, 1);
    EXPECT_TRUE(w.DX != 0 || w.DY != 0);
}

// Non-background pixels of the upper-left quadrant.
int LitInQuadrant() {
    // A plot lights one pixel here and three in the other quadrants, so this counts distinct
    // points on show, not plots; walkers on the same pixel count once.
    int lit = 0;
    for (int y = 0; y < 175; ++y)
        for (int x = 0; x < 320; ++x)
            lit += Pixel(x, y) != 0;
    return lit;
}

// Row 0 and column 0 have no mirror image on the screen, so those comparisons are skipped.
// ASSERT_EQ stops at the first difference, which spares a flood of messages, but it returns only
// from this function, not from the test.
void ExpectMirrored() {
    for (int y = 0; y <= 175; ++y)
        for (int x = 0; x <= 320; ++x) {
            const uint8_t p = Pixel(x, y);
            if (x > 0) {
                ASSERT_EQ(Pixel(640 - x, y), p) << x << "," << y;
            }
            if (y > 0) {
                ASSERT_EQ(Pixel(x, 350 - y), p) << x << "," << y;
            }
            if (x > 0 && y > 0) {
                ASSERT_EQ(Pixel(640 - x, 350 - y), p) << x << "," << y;
            }
        }
}

void ExpectNoCross() {
    for (int x = 0; x < GraphicsWidth; ++x)
        ASSERT_EQ(Pixel(x, 175), 0) << "x " << x;
    for (int y = 0; y < GraphicsHeight; ++y)
        ASSERT_EQ(Pixel(320, y), 0) << "y " << y;
}

struct StepCase {
    int16_t average, straight;
};

// Six cases of 200000 steps make 1.2 million in all. As an example of the wrapped values, -1
// arrives as 65535.
TEST_F(VortleEngine, WalkersStayInTheQuadrantOverAMillionSteps) {
    // Re-placed often, turning often, and nearly never either (negative
    // values reach RandomBelow as 65536 plus the value).
    for (StepCase c : {StepCase{1536, 1}, StepCase{0, 0}, StepCase{1, 1}, StepCase{30000, 30000},
                       StepCase{-1, -1}, StepCase{50, 8}}) {
        Vortle.settings.Average = c.average;
        Vortle.settings.Straight = c.straight;
        Walker w;
        StartWalker(w);
        ExpectWalkerInQuadrant(w);
        for (int i = 0; i < 200000; ++i) {
            const Walker before = w;
            StepWalker(w);
            // Plain comparisons keep the long loop quick; the full checks run only after a
            // failure, to report which limit was broken.
            if (w.X < 1 || w.X > 319 || w.Y < 1 || w.Y > 174 || std::abs(w.DX) > 2 ||
                std::abs(w.DY) > 1 || (w.DX == 0 && w.DY == 0)) {
                ExpectWalkerInQuadrant(w);
                FAIL() << "after step " << i << " from " << before.X << "," << before.Y;
            }
        }
    }
}

TEST_F(VortleEngine, AStartLiesAwayFromTheQuadrantsOuterCorner) {
    for (int i = 0; i < 20000; ++i) {
        Walker w;
        StartWalker(w);
        ASSERT_GE(w.X, 3);
        ASSERT_LE(w.X, 312);
        ASSERT_GE(w.Y, 2);
        ASSERT_LE(w.Y, 173);
        // The corner is (0, 0), so the sum measures the distance from it: (100, 60) would be too
        // near, (100, 61) is allowed.
        ASSERT_GT(w.X + w.Y, 160);
        ASSERT_GE(w.Color, 1);
        ASSERT_LE(w.Color, 15);
    }
}

TEST_F(VortleEngine, ALongRunIsMirroredFourWaysAndNeverDrawsTheCross) {
    EnterGraphicsScreen();
    // The values are, in order, Average, Echo, Straight, VortleCount, StepCount and DelayFactor.
    Vortle.settings = {700, 9999, 3, 10, 1, 0};
    RunBounded(32766);
    ExpectMirrored();
    ExpectNoCross();
    // A blank picture would pass both checks above, so a good number of points must be lit.
    EXPECT_GT(LitInQuadrant(), 1000);
    for (int i = 1; i <= 10; ++i)
        ExpectWalkerInQuadrant(Vortle.WalkerTable[i]);
}

TEST_F(VortleEngine, TailsAreNeverLongerThanEcho) {
    EnterGraphicsScreen();
    for (int16_t echo : {1, 2, 37, 500, 4999}) {
        ClearViewArea();
        Vortle.settings = {1536, echo, 2, 3, 2, 0};
        RunBounded(20000);
        // At most, not exactly: points may coincide, and blanking an old point also clears a newer
        // one on the same pixel.
        EXPECT_LE(LitInQuadrant(), echo) << "echo " << echo;
        EXPECT_GE(LitInQuadrant(), 1) << "echo " << echo;
    }
}

TEST_F(VortleEngine, EchoOneOrLessKeepsOnlyTheNewestPoint) {
    EnterGraphicsScreen();
    for (int16_t echo : {1, 0, -5}) {
        ClearViewArea();
        Vortle.settings = {1536, echo, 1, 4, 1, 0};
        RunBounded(2000);
        // With a single slot the index has nowhere to go and stays at 1, so every plot blanks the
        // one before it.
        EXPECT_EQ(Vortle.EchoIndex, 1);
        EXPECT_EQ(LitInQuadrant(), 1) << "echo " << echo;
        // The table counts from 1 and is walked in order, so the last of the four walkers made the
        // newest plot.
        const Walker& newest = Vortle.WalkerTable[4];
        EXPECT_NE(Pixel(newest.X, newest.Y), 0);
    }
}

TEST_F(VortleEngine, TheRingBlanksEachPointEchoPlotsLater) {
    EnterGraphicsScreen();
    Vortle.settings.Echo = 3;
    ClearEchoRing();
    const Walker points[] = {
        {10, 10, 1, 0, 5}, {20, 20, 1, 0, 6}, {30, 30, 1, 0, 7}, {40, 40, 1, 0, 8}};
    for (const Walker& w : points) {
        // Plotting comes first, then the ring takes the point. With three slots the index goes 1,
        // 2, 3 and back to 1, so the fourth point replaces (10, 10) and leaves the index at 2.
        PlotMirrored(w);
        EchoAndErase(w);
    }
    // The fourth plot took the first point's slot and blanked it, in all four quadrants.
    EXPECT_EQ(Pixel(10, 10), 0);
    EXPECT_EQ(Pixel(630, 340), 0);
    EXPECT_EQ(Pixel(20, 20), 6);
    EXPECT_EQ(Pixel(620, 20), 6);
    EXPECT_EQ(Pixel(20, 330), 6);
    EXPECT_EQ(Pixel(620, 330), 6);
    EXPECT_EQ(Pixel(40, 40), 8);
    EXPECT_EQ(Vortle.EchoIndex, 2);
    EXPECT_EQ(Vortle.EchoRing[1].X, 40);
    EXPECT_EQ(Vortle.EchoRing[1].Y, 40);
}

TEST_F(VortleEngine, ValuesBeyondTheTablesCountAsTheirLargest) {
    // As a setup file may hold them: ten walkers and every slot of the ring.
    EnterGraphicsScreen();
    Vortle.settings = {1536, 30000, 1, 25, 1, 0};
    // The limits apply only where the values are used; the settings themselves keep what was
    // loaded, as the last two checks show.
    EXPECT_EQ(WalkersInRun(Vortle.settings), 10);
    EXPECT_EQ(EchoInRun(Vortle.settings), 9999);
    RunBounded(30000);
    EXPECT_GE(Vortle.EchoIndex, 1);
    EXPECT_LE(Vortle.EchoIndex, 9999);
    EXPECT_EQ(Vortle.settings.VortleCount, 25); // kept as loaded
    EXPECT_EQ(Vortle.settings.Echo, 30000);
}

TEST_F(VortleEngine, BoundedRunCompletesItsLastCycle) {
    // Ten walkers from 32766: the cycle in which the counter reaches 32770
    // is the last. With every slot in use, the ring's index counts the plots.
    EnterGraphicsScreen();
    Vortle.settings = {1536, 9999, 1, 10, 1, 0};
    RunBounded(32766);
    // After 3276 cycles the count is 32760, still below 32766, so one more cycle brings it to
    // 32770, past the largest int16_t. The ring has then wrapped three times: 32770 - 29997 =
    // 2773, and the index is 2774.
    EXPECT_EQ(Vortle.EchoIndex, 32770 % 9999 + 1);
    // A key waiting ends it after one cycle, and the generator goes on from
    // that cycle's last draw.
    SeedRandomWith(9);
    Walker expected[10];
    for (Walker& w : expected)
        StartWalker(w);
    for (Walker& w : expected)
        StepWalker(w);
    const uint16_t nextDraw = RandomBelow(65535);
    SeedRandomWith(9);
    PushKey(KeyWordForCharacter(' '));
    RunBounded(32766);
    // Ten plots from slot 1 lead to 11, so the run began with the ring's index set back from where
    // the first run left it.
    EXPECT_EQ(Vortle.EchoIndex, 11);
    EXPECT_EQ(RandomBelow(65535), nextDraw);
}

TEST_F(VortleEngine, StepCountBelowOneKeepsWalkersAtTheirStarts) {
    EnterGraphicsScreen();
    Vortle.settings = {1536, 9999, 1, 3, 0, 0};
    RunBounded(3000);
    // The walkers plot the same three pixels over and over, and 3000 plots do not fill the 9999
    // slots, so nothing is blanked.
    EXPECT_EQ(LitInQuadrant(), 3);
}

struct VariantCase {
    int16_t vortles, steps, delay;
    uint8_t variant;
};

// For one or two vortles and steps without a delay, the variant is 2 * (vortles - 1) + (steps -
// 1), so the pair 2 and 1 gives 2. Other counts, or a delay above 0, give the general variant 4; a
// negative delay counts as none.
TEST_F(VortleEngine, ChooseRunVariantForEveryPair) {
    const VariantCase cases[] = {
        {1, 1, 0, 0},   {1, 2, 0, 1},  {2, 1, 0, 2},  {2, 2, 0, 3},  {1, 1, 1, 4},     {2, 2, 7, 4},
        {1, 3, 0, 4},   {3, 1, 0, 4},  {3, 2, 0, 4},  {10, 1, 0, 4}, {0, 1, 0, 4},     {1, 0, 0, 4},
        {-1, -1, 0, 4}, {11, 2, 0, 4}, {2, 2, -5, 3}, {1, 1, -1, 0}, {2, 1, 32767, 4},
    };
    for (const VariantCase& c : cases) {
        Vortle.settings.VortleCount = c.vortles;
        Vortle.settings.StepCount = c.steps;
        Vortle.settings.DelayFactor = c.delay;
        ChooseRunVariant();
        EXPECT_EQ(Vortle.RunVariant, c.variant)
            << c.vortles << " vortles, " << c.steps << " steps, delay " << c.delay;
    }
}

// The pixels one cycle of a run plotted, with a key waiting from the start.
std::set<std::pair<int, int>> LitPoints() {
    std::set<std::pair<int, int>> points;
    for (int y = 0; y < 175; ++y)
        for (int x = 0; x < 320; ++x)
            if (Pixel(x, y) != 0) points.insert({x, y});
    return points;
}

struct VariantRun {
    const char* name;
    void (*run)();
    int walkers, steps;
};

TEST_F(VortleEngine, EachRunTakesItsStepsAndPlotsBeforeItsRingUpdates) {
    const VariantRun runs[] = {
        {"RunOneWalkerOneStep", RunOneWalkerOneStep, 1, 1},
        {"RunOneWalkerTwoSteps", RunOneWalkerTwoSteps, 1, 2},
        {"RunTwoWalkersOneStep", RunTwoWalkersOneStep, 2, 1},
        {"RunTwoWalkersTwoSteps", RunTwoWalkersTwoSteps, 2, 2},
    };
    EnterGraphicsScreen();
    for (const VariantRun& r : runs) {
        Vortle.settings = {
            30000, 9999, 1, static_cast<int16_t>(r.walkers), static_cast<int16_t>(r.steps), 0};
        // The same draws by hand: starts in order, then each walker's steps.
        SeedRandomWith(77);
        Walker expected[2];
        for (int i = 0; i < r.walkers; ++i)
            StartWalker(expected[i]);
        // One walker takes all its steps before the next begins; interleaving them would hand the
        // draws to the wrong walkers.
        for (int i = 0; i < r.walkers; ++i)
            for (int s = 0; s < r.steps; ++s)
                StepWalker(expected[i]);
        // The run gives the generator back where its draws ended: the
        // next picture goes on with the sequence instead of repeating it.
        const uint16_t nextDraw = RandomBelow(65535);

        ClearViewArea();
        ClearEchoRing();
        SeedRandomWith(77);
        PushKey(KeyWordForCharacter(' '));
        r.run();
        // The run leaves the key waiting, and it must not be there for the next run in the list.
        ClearKeyboard();
        std::set<std::pair<int, int>> want;
        for (int i = 0; i < r.walkers; ++i)
            want.insert({expected[i].X, expected[i].Y});
        EXPECT_EQ(LitPoints(), want) << r.name;
        // A walker takes one ring slot a cycle however many steps it makes, so two walkers with
        // two steps leave the index at 3.
        EXPECT_EQ(Vortle.EchoIndex, 1 + r.walkers) << r.name;
        EXPECT_EQ(Vortle.EchoRing[1].X, expected[0].X) << r.name;
        EXPECT_EQ(Vortle.EchoRing[r.walkers].Y, expected[r.walkers - 1].Y) << r.name;
        EXPECT_EQ(RandomBelow(65535), nextDraw) << r.name;
    }
}

TEST_F(VortleEngine, GeneralRunWalksTheTableWithItsDelay) {
    EnterGraphicsScreen();
    // One step and two take loops of their own: each count its own case.
    for (const int16_t steps : {1, 2, 3}) {
        SCOPED_TRACE(testing::Message() << steps << " steps");
        ClearViewArea();
        Vortle.settings = {30000, 9999, 1, 3, steps, 1};
        SeedRandomWith(5);
        Walker expected[3];
        for (Walker& w : expected)
            StartWalker(w);
        for (Walker& w : expected)
            for (int s = 0; s < steps; ++s)
                StepWalker(w);
        const uint16_t nextDraw = RandomBelow(65535);
        ClearEchoRing();
        SeedRandomWith(5);
        PushKey(KeyWordForCharacter(' '));
        RunGeneral();
        EXPECT_EQ(RandomBelow(65535), nextDraw);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(Vortle.WalkerTable[i + 1].X, expected[i].X);
            EXPECT_EQ(Vortle.WalkerTable[i + 1].Y, expected[i].Y);
            EXPECT_EQ(Pixel(expected[i].X, expected[i].Y), expected[i].Color);
        }
        EXPECT_EQ(Vortle.EchoIndex, 4);
        EXPECT_TRUE(KeyWaiting()); // the key is left for the caller
        ClearKeyboard();
    }
}

// The delay reaches WaitMilliseconds as an unsigned 16-bit number: a
// negative Delay Factor waits 65536 plus the value after every cycle of the
// general and the bounded run. Read on the machine's clock, where a minute's
// wait takes no time.
struct DelayCase {
    int16_t delay;
    uint64_t milliseconds; // per cycle
};

TEST_F(VortleEngine, TheGeneralAndBoundedRunsWaitTheDelayAsUnsignedEveryCycle) {
    const DelayCase cases[] = {
        {-1, 65535}, {-100, 65436}, {-32768, 32768}, {32767, 32767}, {1, 1}, {0, 0},
    };
    RunOnVirtualTimeOnly();
    EnterGraphicsScreen();
    for (const DelayCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "delay " << c.delay);
        Vortle.settings = {1536, 100, 1, 2, 1, c.delay};

        PushKey(KeyWordForCharacter(' ')); // one cycle, then the key is seen
        uint64_t start = VirtualNanoseconds();
        RunGeneral();
        ClearKeyboard();
        EXPECT_EQ(Vortle.CyclesRun, 1u);
        EXPECT_EQ(VirtualNanoseconds() - start, c.milliseconds * 1'000'000);

        start = VirtualNanoseconds();
        RunBounded(5); // two walkers: three cycles make the five plots
        EXPECT_EQ(Vortle.CyclesRun, 3u);
        EXPECT_EQ(VirtualNanoseconds() - start, 3 * c.milliseconds * 1'000'000);
    }
}

TEST_F(VortleEngine, ClearEchoRingEmptiesEverySlot) {
    // The first and last slots are filled, so a loop that stops one short or starts one late is
    // caught. X and Y of 0 can stand for an empty slot because walkers stay at 1 or above.
    Vortle.EchoRing[9999] = {5, 6};
    Vortle.EchoRing[1] = {7, 8};
    Vortle.EchoIndex = 400;
    ClearEchoRing();
    EXPECT_EQ(Vortle.EchoRing[9999].X, 0);
    EXPECT_EQ(Vortle.EchoRing[1].Y, 0);
    EXPECT_EQ(Vortle.EchoIndex, 1);
}

} // namespace
