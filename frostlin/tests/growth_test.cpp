#include "frostlin/growth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "fixture.h"
#include "frostlin/flow.h"
#include "frostlin/frostlin.h"
#include "platform/dos/random.h"
#include "platform/machine/machine.h"
#include "platform/video/graphics.h"

namespace {

// The figure screen open, as the program has it when the figures start.
class FrostlinGrowth : public FrostlinTest {
  protected:
    void SetUp() override {
        FrostlinTest::SetUp();
        ASSERT_GE(RegisterGraphicsDriver(), 0);
        ASSERT_GE(RegisterSmallFont(), 0);
        OpenFigureScreen();
    }

    void UseProportions(int16_t straight, int16_t leftTurn, int16_t rightTurn, int16_t tee,
                        int16_t rightBranch, int16_t leftBranch) {
        CrystalSettings& s = Frostlin.settings;
        s.BlockProportions[Straight] = straight;
        s.BlockProportions[LeftTurn] = leftTurn;
        s.BlockProportions[RightTurn] = rightTurn;
        s.BlockProportions[Tee] = tee;
        s.BlockProportions[RightBranch] = rightBranch;
        s.BlockProportions[LeftBranch] = leftBranch;
        ComputeThresholds(s);
    }

    // Grows as the run loop does until the figure has reached its limit.
    // Returns the number of splitting generations.
    int GrowToLimit() {
        int splits = 0;
        for (int generation = 0; generation < 100000; ++generation) {
            if (Frostlin.figure.TipCount == Frostlin.settings.BranchLimit) return splits;
            const int16_t before = Frostlin.figure.TipCount;
            GrowGeneration();
            if (Frostlin.figure.TipCount != before) {
                EXPECT_EQ(Frostlin.figure.TipCount, 2 * before);
                ++splits;
            }
        }
        ADD_FAILURE() << "the figure never reached its limit";
        return splits;
    }
};

// A colour number in drawing-area coordinates.
int AreaPixel(int x, int y) {
    return TheMachine().frame[DrawingArea.y1 + y][DrawingArea.x1 + x];
}

struct TipAt {
    int16_t x, y;
    uint8_t heading;
};

void ExpectTips(const std::vector<TipAt>& expected) {
    ASSERT_EQ(Frostlin.figure.TipCount, static_cast<int16_t>(expected.size()));
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const GrowthTip tip = Frostlin.figure.LiveTips[i];
        EXPECT_EQ(tip.X, expected[i].x) << "tip " << i + 1;
        EXPECT_EQ(tip.Y, expected[i].y) << "tip " << i + 1;
        EXPECT_EQ(tip.Heading, expected[i].heading) << "tip " << i + 1;
    }
}

TEST_F(FrostlinGrowth, TeeOnTheStartingCrossDrawsFourBarsThroughTheArmEnds) {
    UseProportions(0, 0, 0, 1, 0, 0);
    NewFigure();
    const int crossColor = AreaPixel(312, 171);
    GrowGeneration();
    const int barColor = DrawColor();
    ASSERT_GE(barColor, 1);
    ASSERT_LE(barColor, 14);

    // Horizontal bars 8 pixels long through the up and down arm ends, vertical
    // ones 6 pixels long through the left and right arm ends.
    for (int x = 310; x <= 318; ++x) {
        EXPECT_EQ(AreaPixel(x, 168), barColor) << x;
        EXPECT_EQ(AreaPixel(x, 174), barColor) << x;
    }
    for (int y = 168; y <= 174; ++y) {
        EXPECT_EQ(AreaPixel(310, y), barColor) << y;
        EXPECT_EQ(AreaPixel(318, y), barColor) << y;
    }
    for (auto [x, y] : {std::pair{309, 168},
                        {319, 168},
                        {309, 174},
                        {319, 174},
                        {310, 167},
                        {310, 175},
                        {318, 167},
                        {318, 175}})
        EXPECT_EQ(AreaPixel(x, y), 0) << x << "," << y;
    EXPECT_EQ(AreaPixel(312, 171), crossColor); // the cross itself is not drawn over

    ExpectTips({{318, 168, HeadingRight},
                {318, 174, HeadingRight},
                {310, 168, HeadingUp},
                {318, 168, HeadingUp},
                {310, 168, HeadingLeft},
                {310, 174, HeadingLeft},
                {310, 174, HeadingDown},
                {318, 174, HeadingDown}});
}

TEST_F(FrostlinGrowth, AllZeroProportionsGrowALeftBranchEveryGeneration) {
    UseProportions(0, 0, 0, 0, 0, 0);
    NewFigure();
    GrowGeneration();
    const int color = DrawColor();
    // Each tip turns left; its new partner goes on straight.
    ExpectTips({{310, 168, HeadingLeft},
                {318, 174, HeadingRight},
                {310, 174, HeadingDown},
                {318, 168, HeadingUp},
                {314, 165, HeadingUp},
                {314, 177, HeadingDown},
                {306, 171, HeadingLeft},
                {322, 171, HeadingRight}});
    // The branch of the up arm: from the turned tip to the old point, then on.
    EXPECT_EQ(AreaPixel(311, 168), color);
    EXPECT_EQ(AreaPixel(314, 166), color);

    for (int generation = 2; generation <= 6; ++generation) {
        GrowGeneration();
        EXPECT_EQ(Frostlin.figure.TipCount, 4 << generation);
    }
}

// One generation of a block weighted alone, applied to the starting cross:
// where each tip goes, and a pixel of the line drawn for the up arm next to
// one that must stay dark.
struct SingleBlockCase {
    const char* name;
    int16_t proportions[BlockKinds]; // draw order
    std::vector<TipAt> tips;
    std::pair<int, int> drawn, dark;
};
void PrintTo(const SingleBlockCase& c, std::ostream* os) {
    *os << c.name;
}

const SingleBlockCase SingleBlockCases[] = {
    {"Straight",
     {1, 0, 0, 0, 0, 0},
     {{314, 165, HeadingUp},
      {314, 177, HeadingDown},
      {306, 171, HeadingLeft},
      {322, 171, HeadingRight}},
     {314, 166},
     {312, 168}},
    {"LeftTurn",
     {0, 1, 0, 0, 0, 0},
     {{310, 168, HeadingLeft},
      {318, 174, HeadingRight},
      {310, 174, HeadingDown},
      {318, 168, HeadingUp}},
     {312, 168},
     {316, 168}},
    {"RightTurn",
     {0, 0, 1, 0, 0, 0},
     {{318, 168, HeadingRight},
      {310, 174, HeadingLeft},
      {310, 168, HeadingUp},
      {318, 174, HeadingDown}},
     {316, 168},
     {312, 168}},
    {"RightBranch",
     {0, 0, 0, 0, 1, 0},
     {{318, 168, HeadingRight},
      {310, 174, HeadingLeft},
      {310, 168, HeadingUp},
      {318, 174, HeadingDown},
      {314, 165, HeadingUp},
      {314, 177, HeadingDown},
      {306, 171, HeadingLeft},
      {322, 171, HeadingRight}},
     {316, 168},
     {312, 168}},
};

class SingleBlock : public FrostlinGrowth, public ::testing::WithParamInterface<SingleBlockCase> {};

TEST_P(SingleBlock, MovesEveryTipAndDrawsItsLine) {
    const int16_t* p = GetParam().proportions;
    UseProportions(p[0], p[1], p[2], p[3], p[4], p[5]);
    NewFigure();
    GrowGeneration();
    ExpectTips(GetParam().tips);
    EXPECT_EQ(AreaPixel(GetParam().drawn.first, GetParam().drawn.second), DrawColor());
    EXPECT_EQ(AreaPixel(GetParam().dark.first, GetParam().dark.second), 0);
}

INSTANTIATE_TEST_SUITE_P(Frostlin, SingleBlock, ::testing::ValuesIn(SingleBlockCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FrostlinGrowth, FinishingGenerationsOfSplittingBlocksDrawNothing) {
    UseProportions(0, 0, 0, 1, 1, 1);
    Frostlin.settings.BranchLimit = 128;
    NewFigure();
    GrowToLimit();
    const std::vector<uint8_t> grown(&TheMachine().frame[0][0],
                                     &TheMachine().frame[0][0] + GraphicsWidth * GraphicsHeight);
    const std::vector<GrowthTip> tips(Frostlin.figure.LiveTips.get(),
                                      Frostlin.figure.LiveTips.get() + 128);
    for (int generation = 0; generation < 50; ++generation)
        FinishingGeneration();
    EXPECT_TRUE(std::equal(grown.begin(), grown.end(), &TheMachine().frame[0][0]));
    EXPECT_EQ(Frostlin.figure.TipCount, 128);
    for (int i = 0; i < 128; ++i) {
        const GrowthTip now = Frostlin.figure.LiveTips[i];
        ASSERT_TRUE(now.X == tips[i].X && now.Y == tips[i].Y && now.Heading == tips[i].Heading)
            << "tip " << i + 1;
    }
}

// FinishFigure draws c = RandomBelow(2 * total) and then one finishing
// generation for each of c, c - 1, ... down to total div 3, that one
// included: c - total div 3 + 1 of them, or none when c starts below. With
// Straight weighted alone every finishing generation is a step straight on,
// so the up arm's length above the cross counts them.
struct FinishCase {
    int16_t straight, leftTurn; // the other blocks weigh nothing
};

TEST_F(FrostlinGrowth, FinishingDrawsOneGenerationForEveryCountDownToATotalsThird) {
    // Totals 0 (a Straight balanced by a negative Left Turn: c is 0, the
    // third 0, so exactly one), 1, 3 and 7 (thirds 0, 1 and 2).
    const FinishCase cases[] = {{1, -1}, {1, 0}, {3, 0}, {7, 0}};
    for (const FinishCase& f : cases) {
        UseProportions(f.straight, f.leftTurn, 0, 0, 0, 0);
        const int16_t total = Frostlin.settings.ProportionTotal;
        const int range = std::max(2 * total, 1);
        // A seed for every c the draw can give.
        std::vector<int> seedFor(range, -1);
        for (int seed = 0, found = 0; found < range && seed < 10000; ++seed) {
            SeedRandomWith(seed);
            const int c = RandomBelow(static_cast<uint16_t>(2 * total));
            if (seedFor[c] < 0) {
                seedFor[c] = seed;
                ++found;
            }
        }
        for (int c = 0; c < range; ++c) {
            SCOPED_TRACE(testing::Message() << "total " << total << ", c " << c);
            ASSERT_GE(seedFor[c], 0);
            const int expected = std::max(0, c - total / 3 + 1);
            ReleaseFigure();
            NewFigure();
            SeedRandomWith(seedFor[c]);
            FinishFigure();
            EXPECT_EQ(Frostlin.figure.LiveTips[0].Y, 168 - 3 * expected);
            int arm = 0;
            while (AreaPixel(314, 167 - arm) != 0)
                ++arm;
            EXPECT_EQ(arm, 3 * expected);
        }
    }
}

struct LimitCase {
    int16_t limit;
    int splits;
};

class FigureLimit : public FrostlinGrowth, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(FigureLimit, FigureIsCompleteAfterItsLastSplit) {
    Frostlin.settings.BranchLimit = GetParam().limit;
    NewFigure();
    EXPECT_EQ(GrowToLimit(), GetParam().splits);
    EXPECT_EQ(Frostlin.figure.TipCount, GetParam().limit);
    // Nothing was ever written past the tips in use.
    for (int i = GetParam().limit; i < TipCapacity; ++i) {
        const GrowthTip tip = Frostlin.figure.LiveTips[i];
        ASSERT_TRUE(tip.X == 0 && tip.Y == 0 && tip.Heading == 0) << "record " << i + 1;
    }
    // Finishing generations never split.
    FinishFigure();
    EXPECT_EQ(Frostlin.figure.TipCount, GetParam().limit);
}

void PrintTo(const LimitCase& c, std::ostream* os) {
    *os << c.limit;
}

INSTANTIATE_TEST_SUITE_P(Frostlin, FigureLimit,
                         ::testing::Values(LimitCase{128, 5}, LimitCase{8192, 11}),
                         [](const auto& info) { return std::to_string(info.param.limit); });

TEST_F(FrostlinGrowth, GrownFigureIsSymmetricUnderAQuarterTurn) {
    NewFigure();
    GrowToLimit();
    FinishFigure();

    // The largest square of grid points about (314, 171) that stays inside
    // the drawing area when turned: 3 * 57 rows either way.
    constexpr int Reach = 57;
    int drawn = 0;
    for (int a = -Reach; a <= Reach; ++a) {
        for (int b = -Reach; b <= Reach; ++b) {
            const int here = AreaPixel(314 + 4 * a, 171 + 3 * b);
            const int turned = AreaPixel(314 - 4 * b, 171 + 3 * a);
            ASSERT_EQ(here, turned) << "grid point " << a << "," << b;
            if (here != 0) ++drawn;
        }
    }
    EXPECT_GT(drawn, 100); // a figure, not an empty area
}

TEST_F(FrostlinGrowth, EdgeStripsArePutBackOnEveryLaterFigure) {
    NewFigure();
    auto strips = [] {
        std::vector<int> pixels;
        for (int y = 0; y <= 343; ++y) {
            for (int x : {0, 1, 2, 626, 627, 628, 629})
                pixels.push_back(AreaPixel(x, y));
        }
        return pixels;
    };
    const std::vector<int> captured = strips();
    // The inner frame line reaches into the strips at the corners.
    EXPECT_EQ(AreaPixel(0, 2), FrameColor);
    EXPECT_EQ(AreaPixel(629, 341), FrameColor);

    // The last figure drew right across the area, strips included; then the
    // user went back to the title screen and started again.
    SetDrawColor(9);
    DrawLine(0, 100, 629, 100);
    DrawLine(1, 0, 1, 343);
    ReturnToTextMode();
    ReleaseFigure();
    OpenFigureScreen();
    NewFigure();

    EXPECT_EQ(strips(), captured);
    for (int x = 0; x <= 629; ++x) {
        ASSERT_NE(AreaPixel(x, 100), 9) << x;
    }
}

int ScreenPixel(int x, int y) {
    return TheMachine().frame[y][x];
}

TEST_F(FrostlinGrowth, NewFigureDrawsTheSteppedFrameTheLabelAndTheCross) {
    Frostlin.settings.ColorScheme = 2;
    ApplyColorScheme();
    NewFigure();

    // The outer outline and the inner one, corners stepped in by 4 across
    // and 3 down.
    for (auto [x, y] :
         {std::pair{4, 0}, {635, 0},   {635, 3}, {639, 3}, {639, 346}, {635, 349}, {4, 349},
          {0, 346},        {0, 3},     {320, 0}, {0, 175}, {7, 2},     {631, 2},   {635, 5},
          {635, 344},      {631, 347}, {7, 347}, {4, 344}, {4, 5},     {320, 347}, {4, 175}})
        EXPECT_EQ(ScreenPixel(x, y), FrameColor) << x << "," << y;
    for (auto [x, y] : {std::pair{2, 1}, {637, 1}, {2, 348}, {637, 348}, {320, 1}, {2, 175}})
        EXPECT_EQ(ScreenPixel(x, y), 0) << x << "," << y;

    // The reminder of the run keys hangs from (590, 333) in the frame colour.
    int label = 0;
    for (int y = 333; y <= 343; ++y) {
        for (int x = 590; x <= 629; ++x)
            label += AreaPixel(x, y) == FrameColor;
    }
    EXPECT_GT(label, 10);
    EXPECT_EQ(AreaPixel(589, 338), 0);

    // The cross, one grid step each way from (314, 171), in one colour 1..14.
    const int cross = AreaPixel(314, 171);
    EXPECT_GE(cross, 1);
    EXPECT_LE(cross, 14);
    for (int x = 310; x <= 318; ++x)
        EXPECT_EQ(AreaPixel(x, 171), cross) << x;
    for (int y = 168; y <= 174; ++y)
        EXPECT_EQ(AreaPixel(314, y), cross) << y;
    EXPECT_EQ(AreaPixel(309, 171), 0);
    EXPECT_EQ(AreaPixel(314, 175), 0);
    ExpectTips({{314, 168, HeadingUp},
                {314, 174, HeadingDown},
                {310, 171, HeadingLeft},
                {318, 171, HeadingRight}});

    // The scheme's fifteen entries are shown; entry 15 keeps its colour.
    const uint8_t* shown = TheMachine().palette;
    for (int entry = 0; entry < 15; ++entry)
        EXPECT_EQ(shown[entry], ColorSchemes[1].colours[entry]) << entry;
}

TEST_F(FrostlinGrowth, OpeningTheFigureScreenShowsTheChosenScheme) {
    for (int16_t scheme : {1, 6, 11}) {
        Frostlin.settings.ColorScheme = scheme;
        ReturnToTextMode();
        OpenFigureScreen();
        for (int entry = 0; entry < 15; ++entry)
            EXPECT_EQ(TheMachine().palette[entry], ColorSchemes[scheme - 1].colours[entry])
                << "scheme " << scheme << " entry " << entry;
    }
    // Negative: a light grey background under a black figure.
    EXPECT_EQ(TheMachine().palette[0], 7);
    EXPECT_EQ(TheMachine().palette[1], 0);
}

// A tip that has left the drawing area keeps going, its coordinates wrap at
// 16 bits, and none of its lines land anywhere but in the drawing area.
TEST_F(FrostlinGrowth, TipsFarOutsideTheAreaKeepGrowingClipped) {
    UseProportions(1, 0, 0, 0, 0, 0);
    NewFigure();
    const std::vector<uint8_t> before(&TheMachine().frame[0][0],
                                      &TheMachine().frame[0][0] + GraphicsWidth * GraphicsHeight);
    constexpr int Generations = 12000; // 36000 pixels up: past the 16-bit edge
    for (int generation = 0; generation < Generations; ++generation)
        GrowGeneration();
    const GrowthTip up = Frostlin.figure.LiveTips[0];
    EXPECT_EQ(up.X, 314);
    EXPECT_EQ(up.Y, Wrap16(168 - 3 * Generations));
    EXPECT_EQ(Frostlin.figure.LiveTips[3].X, Wrap16(318 + 4 * Generations));

    for (int y = 0; y < GraphicsHeight; ++y) {
        for (int x = 0; x < GraphicsWidth; ++x) {
            const bool inArea = x >= DrawingArea.x1 && x <= DrawingArea.x2 && y >= DrawingArea.y1 &&
                                y <= DrawingArea.y2;
            if (!inArea) {
                ASSERT_EQ(ScreenPixel(x, y), before[y * GraphicsWidth + x]) << x << "," << y;
            }
        }
    }
}

// Settings a user can type that no figure was meant to have. Grown under the
// sanitizers, none may write outside the figure's storage or let the tips
// pass the limit; a figure that cannot reach its limit grows on unharmed.
struct HostileCase {
    const char* name;
    int16_t proportions[BlockKinds]; // draw order
};
void PrintTo(const HostileCase& c, std::ostream* os) {
    *os << c.name;
}

const HostileCase HostileCases[] = {
    {"AllNegative", {-99, -99, -99, -99, -99, -99}},
    {"NegativeStraight", {-5, 0, 0, 1, 0, 0}},
    {"TotalWrapsNegative", {32767, 1, 0, 0, 0, 0}},
    {"TotalWrapsToZero", {-32768, 0, 0, 0, 0, -32768}},
    {"LargestTyped", {999, 999, 999, 999, 999, 999}},
    {"HexadecimalBranches", {0, 0, 0, 0, 255, 255}},
    {"OnlyTee", {0, 0, 0, 255, 0, 0}},
    {"NegativeSplitsOnly", {0, 0, 0, -1, -1, -1}},
};

class HostileSettings : public FrostlinGrowth, public ::testing::WithParamInterface<HostileCase> {};

TEST_P(HostileSettings, GrowWithinTheStorageAndTheLimit) {
    const int16_t* p = GetParam().proportions;
    UseProportions(p[0], p[1], p[2], p[3], p[4], p[5]);
    Frostlin.settings.BranchLimit = 8192;
    NewFigure();
    for (int generation = 0;
         generation < 3000 && Frostlin.figure.TipCount != Frostlin.settings.BranchLimit;
         ++generation) {
        GrowGeneration();
        const int16_t tips = Frostlin.figure.TipCount;
        ASSERT_LE(tips, Frostlin.settings.BranchLimit);
        ASSERT_EQ(tips % 4, 0);
        ASSERT_EQ((tips / 4) & (tips / 4 - 1), 0) << tips; // 4 times a power of two
    }
    // The finishing generations of a small figure, however many they are.
    const int16_t tips = Frostlin.figure.TipCount;
    if (tips == Frostlin.settings.BranchLimit) {
        ReleaseFigure();
        Frostlin.settings.BranchLimit = 128;
        NewFigure();
        GrowToLimit();
    }
    FinishFigure();
    EXPECT_LE(Frostlin.figure.TipCount, Frostlin.settings.BranchLimit);
}

INSTANTIATE_TEST_SUITE_P(Frostlin, HostileSettings, ::testing::ValuesIn(HostileCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
