#include "frostlin/growth.h"

#include <gtest/gtest.h>

#include <vector>

#include "fixture.h"
#include "frostlin/flow.h"
#include "frostlin/frostlin.h"
#include "platform/graphics.h"
#include "platform/machine.h"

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

} // namespace
