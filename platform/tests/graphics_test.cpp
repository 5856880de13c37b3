#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <set>
#include <utility>
#include <vector>

#include "platform/base/wrap16.h"
#include "platform/fonts/font8x14.h"
#include "platform/fonts/graphics_fonts.h"
#include "platform/machine/governor.h"
#include "platform/machine/machine.h"
#include "platform/video/console.h"
#include "platform/video/graphics.h"
#include "testkit/testing.h"

namespace {

using Pixels = std::set<std::pair<int, int>>; // (x, y) in screen coordinates

uint8_t At(int x, int y) {
    return TheMachine().frame[y][x];
}

// Every pixel of the screen that is not colour 0.
Pixels Ink() {
    Pixels ink;
    for (int y = 0; y < GraphicsHeight; ++y)
        for (int x = 0; x < GraphicsWidth; ++x)
            if (At(x, y) != 0) ink.insert({x, y});
    return ink;
}

struct Bounds {
    int left = GraphicsWidth, top = GraphicsHeight, right = -1, bottom = -1;
};

Bounds BoundsOf(const Pixels& pixels) {
    Bounds b;
    for (auto [x, y] : pixels) {
        b.left = std::min(b.left, x);
        b.top = std::min(b.top, y);
        b.right = std::max(b.right, x);
        b.bottom = std::max(b.bottom, y);
    }
    return b;
}

void ClearScreen() {
    std::fill(&TheMachine().frame[0][0], &TheMachine().frame[0][0] + sizeof TheMachine().frame, 0);
}

class Graphics_ : public ::testing::Test {
  protected:
    void SetUp() override {
        StartTestMachine();
        int16_t driver = EgaDriver, mode = EgaHighMode;
        OpenGraphics(driver, mode);
        ASSERT_EQ(GraphicsError(), GraphicsOk);
    }
};

TEST_F(Graphics_, OpeningStartsFromTheDocumentedState) {
    // Some drawing state to forget, then a fresh open by detection.
    SetViewArea(10, 10, 100, 100, true);
    SetDrawColor(3);
    SelectFont(SmallFont, 0, 4);
    SetTextAlign(2, 0);
    ReturnToTextMode();
    WriteText("left behind");
    int16_t driver = DetectDriver, mode = 0;
    OpenGraphics(driver, mode);
    EXPECT_EQ(GraphicsError(), GraphicsOk);
    EXPECT_EQ(driver, EgaDriver);
    EXPECT_EQ(mode, EgaHighMode);
    const Machine& m = TheMachine();
    EXPECT_EQ(m.displayMode, EgaGraphicsMode);
    EXPECT_EQ(*TextCell(1, 1), ' '); // the text page is lost
    const uint8_t standard[16] = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};
    EXPECT_TRUE(std::equal(standard, standard + 16, m.palette));
    EXPECT_EQ(BackgroundColor(), 0);
    EXPECT_EQ(DrawColor(), 15);
    EXPECT_TRUE(Ink().empty());

    // View = screen and pen at (0, 0): a line to the pen's place starts at the corner.
    DrawLineTo(3, 0);
    EXPECT_EQ(Ink(), (Pixels{{0, 0}, {1, 0}, {2, 0}, {3, 0}}));
    EXPECT_EQ(At(0, 0), 15);
    ClearScreen();
    SetBarFill(1, 15);
    FillBar(0, 0, 639, 349); // draw and fill 15; the view is the whole screen
    EXPECT_EQ(Ink().size(), static_cast<size_t>(GraphicsWidth * GraphicsHeight));
    ClearScreen();
    // Font 0, size 1, hanging from its point at the left and top.
    DrawText(0, 0, std::string_view("\xDB", 1));
    EXPECT_EQ(BoundsOf(Ink()).right, 7);
    EXPECT_EQ(BoundsOf(Ink()).bottom, 7);
    EXPECT_EQ(Ink().size(), 64u);
}

TEST_F(Graphics_, ReturningToTextGivesTheModeBeforeBlank) {
    ReturnToTextMode();
    WriteText("before");
    int16_t driver = EgaDriver, mode = EgaHighMode;
    OpenGraphics(driver, mode);
    PlotPixel(0, 0, 5);
    ReturnToTextMode();
    EXPECT_EQ(TheMachine().displayMode, ColourTextMode);
    EXPECT_EQ(ScreenText(1, 1, 80), std::string(80, ' '));
    EXPECT_EQ(ScreenAttribute(1, 1), 0x07);
    // Drawing now is refused, and says so.
    PlotPixel(0, 0, 5);
    EXPECT_EQ(GraphicsError(), GraphicsNotInitialised);
    EXPECT_EQ(GraphicsError(), GraphicsOk);
}

struct AdapterCase {
    Adapter adapter;
    int16_t driver;
};

class GraphicsAdapter_ : public ::testing::TestWithParam<AdapterCase> {};

TEST_P(GraphicsAdapter_, WithoutAnEgaTheScreenDoesNotOpen) {
    static Adapter adapter;
    adapter = GetParam().adapter;
    StartTestMachine([](MachineSettings& s) { s.adapter = adapter; });
    const uint8_t modeBefore = TheMachine().displayMode;
    WriteText("kept");
    int16_t driver = GetParam().driver, mode = EgaHighMode;
    OpenGraphics(driver, mode);
    EXPECT_EQ(GraphicsError(), GraphicsNotDetected);
    EXPECT_EQ(GraphicsError(), GraphicsOk); // reading cleared it
    EXPECT_EQ(TheMachine().displayMode, modeBefore);
    EXPECT_EQ(ScreenText(1, 1, 4), "kept");
}

INSTANTIATE_TEST_SUITE_P(NoneAndMono, GraphicsAdapter_,
                         ::testing::Values(AdapterCase{Adapter::None, EgaDriver},
                                           AdapterCase{Adapter::None, DetectDriver},
                                           AdapterCase{Adapter::Mono, EgaDriver},
                                           AdapterCase{Adapter::Mono, DetectDriver}));

TEST_F(Graphics_, AnUnknownDriverOrModeIsRefused) {
    int16_t driver = 9, mode = EgaHighMode;
    OpenGraphics(driver, mode);
    EXPECT_EQ(GraphicsError(), GraphicsInvalidDriver);
    driver = EgaDriver;
    mode = 0;
    OpenGraphics(driver, mode);
    EXPECT_EQ(GraphicsError(), GraphicsInvalidMode);
}

// ---- Palette and background ----

TEST_F(Graphics_, TheDefaultPaletteIsTheAdaptersStandard) {
    PaletteRecord p{};
    DefaultPalette(p);
    EXPECT_EQ(p.count, 16);
    const uint8_t standard[16] = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};
    EXPECT_TRUE(std::equal(standard, standard + 16, p.colours));
}

TEST_F(Graphics_, SetPaletteSetsCountEntriesAndKeepsTheRest) {
    const Machine& m = TheMachine();
    PaletteRecord p{};
    p.count = 15;
    for (int i = 0; i < 16; ++i)
        p.colours[i] = static_cast<uint8_t>(40 + i);
    p.colours[3] = 128; // kept
    p.colours[4] = 255; // kept
    SetPalette(p);
    EXPECT_EQ(m.palette[0], 40);
    EXPECT_EQ(m.palette[2], 42);
    EXPECT_EQ(m.palette[3], 3);
    EXPECT_EQ(m.palette[4], 4);
    EXPECT_EQ(m.palette[14], 54);
    EXPECT_EQ(m.palette[15], 63); // beyond the count

    p.count = 200; // counts as 16
    SetPalette(p);
    EXPECT_EQ(m.palette[15], 55);
    EXPECT_EQ(GraphicsError(), GraphicsOk);
}

TEST_F(Graphics_, TheBackgroundShowsTheColourOfItsEntry) {
    const Machine& m = TheMachine();
    SetBackgroundColor(6);
    EXPECT_EQ(BackgroundColor(), 6);
    EXPECT_EQ(m.palette[0], 20); // entry 6's hardware colour, brown
    SetBackgroundColor(16);      // ignored
    EXPECT_EQ(BackgroundColor(), 6);
    EXPECT_EQ(m.palette[0], 20);
    SetBackgroundColor(0);
    EXPECT_EQ(m.palette[0], 0); // black

    // A palette resets the background number unless its entry 0 is 255.
    PaletteRecord p{};
    DefaultPalette(p);
    SetBackgroundColor(9);
    p.colours[0] = 255;
    SetPalette(p);
    EXPECT_EQ(BackgroundColor(), 9);
    EXPECT_EQ(m.palette[0], 57);
    p.colours[0] = 1;
    SetPalette(p);
    EXPECT_EQ(BackgroundColor(), 0);
    EXPECT_EQ(m.palette[0], 1);
}

TEST_F(Graphics_, ColourNumbersUseTheirLowFourBits) {
    PlotPixel(1, 1, 0x1F);
    PlotPixel(2, 1, 0xF3);
    SetDrawColor(18);
    EXPECT_EQ(DrawColor(), 2);
    DrawLine(3, 1, 3, 1);
    SetBarFill(1, 36);
    FillBar(4, 1, 4, 1);
    EXPECT_EQ(At(1, 1), 15);
    EXPECT_EQ(At(2, 1), 3);
    EXPECT_EQ(At(3, 1), 2);
    EXPECT_EQ(At(4, 1), 4);
}

// ---- Lines ----

Pixels LinePixels(int x1, int y1, int x2, int y2) {
    ClearScreen();
    DrawLine(static_cast<int16_t>(x1), static_cast<int16_t>(y1), static_cast<int16_t>(x2),
             static_cast<int16_t>(y2));
    return Ink();
}

struct LineCase {
    int x1, y1, x2, y2;
};

// Every octant, the axes and the diagonals, from the middle of the screen.
const LineCase lines[] = {
    {300, 150, 317, 155}, {300, 150, 305, 167}, {300, 150, 295, 167}, {300, 150, 283, 155},
    {300, 150, 283, 145}, {300, 150, 295, 133}, {300, 150, 305, 133}, {300, 150, 317, 145},
    {300, 150, 310, 150}, {300, 150, 300, 140}, {300, 150, 309, 159}, {300, 150, 291, 159},
    {300, 150, 301, 151}, {300, 150, 302, 151}, {300, 150, 300, 150}, {0, 0, 639, 349},
};

TEST_F(Graphics_, LinesAreSolidOnePixelWideExactAndTheSameFromEitherEnd) {
    for (const LineCase& c : lines) {
        SCOPED_TRACE(testing::Message()
                     << "(" << c.x1 << "," << c.y1 << ")-(" << c.x2 << "," << c.y2 << ")");
        const Pixels forward = LinePixels(c.x1, c.y1, c.x2, c.y2);
        const Pixels backward = LinePixels(c.x2, c.y2, c.x1, c.y1);
        EXPECT_EQ(forward, backward);
        EXPECT_TRUE(forward.count({c.x1, c.y1}));
        EXPECT_TRUE(forward.count({c.x2, c.y2}));
        // One pixel per step along the longer axis, each within half a
        // pixel of the true line.
        const int dx = c.x2 - c.x1, dy = c.y2 - c.y1;
        const int steps = std::max(std::abs(dx), std::abs(dy));
        EXPECT_EQ(forward.size(), static_cast<size_t>(steps + 1));
        if (steps == 0) continue;
        for (auto [x, y] : forward) {
            if (std::abs(dx) >= std::abs(dy)) {
                const double ideal = c.y1 + static_cast<double>(dy) * (x - c.x1) / dx;
                EXPECT_LE(std::abs(y - ideal), 0.5) << "at x " << x;
            } else {
                const double ideal = c.x1 + static_cast<double>(dx) * (y - c.y1) / dy;
                EXPECT_LE(std::abs(x - ideal), 0.5) << "at y " << y;
            }
        }
    }
}

TEST_F(Graphics_, ClippingHidesPartsOfALineButNeverMovesThem) {
    // Lines that cross the view's edges, one of them starting far outside
    // the screen: the clipped line is exactly the unclipped one inside the view.
    const LineCase crossing[] = {
        {90, 40, 230, 95},
        {230, 95, 90, 40},
        {150, 20, 161, 200},
        {-3000, -1000, 300, 120},
        {-32768, 32767, 32767, -32768},
    };
    const Bounds view{100, 50, 200, 150};
    for (const LineCase& c : crossing) {
        SCOPED_TRACE(testing::Message()
                     << "(" << c.x1 << "," << c.y1 << ")-(" << c.x2 << "," << c.y2 << ")");
        SetViewArea(0, 0, 639, 349, true);
        const Pixels whole = LinePixels(c.x1, c.y1, c.x2, c.y2);
        Pixels expected;
        for (auto [x, y] : whole)
            if (x >= view.left && x <= view.right && y >= view.top && y <= view.bottom)
                expected.insert({x, y});
        SetViewArea(static_cast<int16_t>(view.left), static_cast<int16_t>(view.top),
                    static_cast<int16_t>(view.right), static_cast<int16_t>(view.bottom), true);
        EXPECT_EQ(LinePixels(c.x1 - view.left, c.y1 - view.top, c.x2 - view.left, c.y2 - view.top),
                  expected);
    }
}

// A batch of lines puts the same pixels on the screen as DrawLine does line
// by line, in a clipped view, and charges the clock the same in total.
TEST(GraphicsLineBatch, DrawsAndChargesAsDrawLineDoes) {
    // View coordinates of a view at (100, 50) clipped to 100x100: across,
    // down, a point, slanted, over each edge of the clip box, wholly outside
    // it, and far enough off that a coordinate would wrap in 16 bits.
    const LineCase cases[] = {
        {10, 10, 14, 10},   {14, 20, 10, 20},  {10, 30, 10, 33},      {12, 36, 12, 33},
        {50, 50, 50, 50},   {20, 20, 27, 23},  {30, 30, 27, 39},      {-3, 40, 3, 40},
        {96, 41, 104, 41},  {5, -2, 5, 2},     {6, 97, 6, 103},       {-10, 60, -2, 60},
        {40, 100, 40, 80},  {-1, -1, -1, -1},  {100, 10, 100, 10},    {95, 95, 105, 102},
        {-90, 5, 5, 5},     {32767, 5, 30, 5}, {7, -32768, 7, 32767}, {-5, -5, 200, 300},
        {100, 20, 100, 25}, {-1, 20, -1, 25},  {20, -1, 25, -1},      {20, 100, 25, 100},
    };
    struct Outcome {
        std::vector<uint8_t> frame;
        uint64_t charged;
    };
    const auto draw = [&](bool batched) {
        StartPacedTestMachine();
        int16_t driver = EgaDriver, mode = EgaHighMode;
        OpenGraphics(driver, mode);
        SetViewArea(100, 50, 199, 149, true);
        SetDrawColor(12);
        const uint64_t start = VirtualNanoseconds();
        // Several times over, so the batch charges part way as well as at its end.
        for (int round = 0; round < 3; ++round) {
            if (batched) {
                LineBatch batch;
                for (const LineCase& c : cases)
                    batch.Line(static_cast<int16_t>(c.x1), static_cast<int16_t>(c.y1),
                               static_cast<int16_t>(c.x2), static_cast<int16_t>(c.y2));
            } else {
                for (const LineCase& c : cases)
                    DrawLine(static_cast<int16_t>(c.x1), static_cast<int16_t>(c.y1),
                             static_cast<int16_t>(c.x2), static_cast<int16_t>(c.y2));
            }
        }
        const uint8_t* frame = &TheMachine().frame[0][0];
        Outcome outcome{{frame, frame + sizeof TheMachine().frame}, 0};
        // A fill of the whole screen costs enough to hand the clock all
        // that is still held back.
        SetViewArea(0, 0, 639, 349, true);
        FillBar(0, 0, 639, 349);
        outcome.charged = VirtualNanoseconds() - start;
        return outcome;
    };
    const Outcome lineByLine = draw(false);
    const Outcome batched = draw(true);
    EXPECT_EQ(batched.frame, lineByLine.frame);
    EXPECT_EQ(batched.charged, lineByLine.charged);
    EXPECT_GT(std::count(lineByLine.frame.begin(), lineByLine.frame.end(), 12), 100);
}

TEST_F(Graphics_, ThePenFollowsTheLinesThatMoveIt) {
    MovePen(10, 10);
    DrawLineTo(20, 10);
    DrawLineBy(0, 5);
    DrawLine(100, 100, 110, 100); // leaves the pen where it was
    DrawLineBy(-10, 0);
    EXPECT_EQ(At(20, 15), 15);
    EXPECT_EQ(At(10, 15), 15);
    EXPECT_EQ(At(15, 15), 15);
    EXPECT_EQ(At(20, 12), 15);
    EXPECT_EQ(Ink().size(), 11u + 5u + 11u + 10u);
}

TEST_F(Graphics_, RectanglesAreOutlinesAndBarsAreFilledToTheirCorners) {
    SetDrawColor(4);
    DrawRectangle(30, 20, 10, 10); // corners in any order
    const Pixels outline = Ink();
    EXPECT_EQ(outline.size(), 2u * 21 + 2u * 9);
    EXPECT_EQ(BoundsOf(outline).left, 10);
    EXPECT_EQ(BoundsOf(outline).bottom, 20);
    EXPECT_EQ(At(20, 15), 0);
    ClearScreen();
    SetBarFill(1, 9);
    FillBar(10, 10, 30, 20);
    EXPECT_EQ(Ink().size(), 21u * 11);
    EXPECT_EQ(At(10, 10), 9);
    EXPECT_EQ(At(30, 20), 9); // fill colour, no outline in the draw colour
}

// ---- View areas ----

TEST_F(Graphics_, AViewAreaMovesTheOriginAndClipsToItsBox) {
    SetViewArea(100, 50, 199, 149, true);
    PlotPixel(0, 0, 1);
    PlotPixel(99, 99, 2);
    PlotPixel(100, 50, 3); // outside, clipped
    PlotPixel(-1, 0, 3);
    SetBarFill(1, 5);
    FillBar(-20, -20, 5, 5);
    EXPECT_EQ(At(100, 50), 5);
    EXPECT_EQ(At(199, 149), 2);
    EXPECT_EQ(BoundsOf(Ink()).left, 100);
    EXPECT_EQ(BoundsOf(Ink()).top, 50);
    EXPECT_EQ(Ink().size(), 36u + 1);

    // Without clipping the origin still moves but drawing reaches outside.
    SetViewArea(100, 50, 199, 149, false);
    PlotPixel(-100, -50, 7);
    EXPECT_EQ(At(0, 0), 7);
    // The pen goes back to the view's corner.
    MovePen(30, 30);
    SetViewArea(100, 50, 199, 149, true);
    DrawLineTo(0, 2);
    EXPECT_EQ(At(100, 52), 15);
}

// A pixel off the screen or outside the view changes nothing, whichever way
// PlotPixel takes: the whole screen's shortcut, the view's inline clip, and
// the full call the governor's pace sends every so many pixels to. Just past
// the frame lie the palette and the rest of the machine record, just before
// it the text pages, so the whole record is compared.
struct PixelPathCase {
    const char* name;
    bool paced;
    bool view;
    bool clip;
};

TEST(GraphicsPixelPaths, APixelOffTheScreenOrOutsideTheViewChangesNothing) {
    const PixelPathCase cases[] = {
        {"whole screen", false, false, false},  {"whole screen, paced", true, false, false},
        {"clipped view", false, true, true},    {"clipped view, paced", true, true, true},
        {"unclipped view", false, true, false}, {"unclipped view, paced", true, true, false},
    };
    // Screen coordinates: just past every edge and corner, and far off.
    const std::pair<int, int> offScreen[] = {
        {-1, 0},    {640, 0},   {0, 350},    {640, 350},  {0, -1},
        {-1, -1},   {639, 350}, {640, 349},  {-1, 349},   {32767, 32767},
        {32767, 0}, {0, 32767}, {-32768, 0}, {0, -32768}, {-32768, -32768},
    };
    // View coordinates of the view below: just outside each of its sides.
    const std::pair<int, int> offView[] = {
        {-1, 0}, {100, 0}, {0, 100}, {100, 100}, {0, -1}, {-1, -1}, {99, 100}, {100, 99},
    };
    constexpr int ViewLeft = 100, ViewTop = 50;

    for (const PixelPathCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Paced on a clock of its own: the pace's sleeps would only make the test slow.
        if (c.paced)
            StartPacedTestMachine();
        else
            StartTestMachine();

        std::vector<std::pair<int16_t, int16_t>> points;
        const int dx = c.view ? ViewLeft : 0, dy = c.view ? ViewTop : 0;
        for (auto [x, y] : offScreen)
            points.push_back({Wrap16(x - dx), Wrap16(y - dy)});
        if (c.clip)
            for (auto [x, y] : offView)
                points.push_back({static_cast<int16_t>(x), static_cast<int16_t>(y)});

        for (auto [x, y] : points) {
            SCOPED_TRACE(testing::Message() << "(" << x << ", " << y << ")");
            // Afresh for every point, so its first pixel takes the full call.
            ReturnToTextMode();
            int16_t driver = EgaDriver, mode = EgaHighMode;
            OpenGraphics(driver, mode);
            if (c.view) SetViewArea(ViewLeft, ViewTop, ViewLeft + 99, ViewTop + 99, c.clip);
            ASSERT_EQ(GraphicsError(), GraphicsOk);
            ASSERT_EQ(ThePixelPath.wholeScreen != nullptr, !c.paced && !c.view);

            const Machine& m = TheMachine();
            const auto* record = reinterpret_cast<const uint8_t*>(&m);
            const std::vector<uint8_t> before(record, record + sizeof m);
            const uint64_t clock = VirtualNanoseconds();
            // Enough pixels that a paced screen takes the full call more than once.
            for (int i = 0; i < 300; ++i)
                PlotPixel(x, y, 15);
            const auto changed = std::mismatch(before.begin(), before.end(), record).first;
            ASSERT_EQ(changed, before.end())
                << "byte " << changed - before.begin() << " of the machine record changed, "
                << changed - before.begin() - offsetof(Machine, frame) << " from the frame's start";
            if (c.paced) {
                EXPECT_GT(VirtualNanoseconds(), clock); // the pixels went through the pace
            }
        }
    }
}

TEST_F(Graphics_, ClearViewAreaBlanksOnlyTheView) {
    SetBarFill(1, 6);
    FillBar(0, 0, 639, 349);
    SetViewArea(10, 20, 29, 39, false);
    MovePen(5, 5);
    ClearViewArea();
    EXPECT_EQ(At(10, 20), 0);
    EXPECT_EQ(At(29, 39), 0);
    EXPECT_EQ(At(9, 20), 6);
    EXPECT_EQ(At(30, 39), 6);
    EXPECT_EQ(At(10, 40), 6);
    EXPECT_EQ(GraphicsWidth * GraphicsHeight - Ink().size(), 400u);
    DrawLineTo(1, 0); // from the pen, back at (0, 0)
    EXPECT_EQ(At(10, 20), 15);
    EXPECT_EQ(At(11, 20), 15);
}

TEST_F(Graphics_, AViewAreaOffTheScreenOrReversedIsRefused) {
    const LineCase refused[] = {
        {-1, 0, 100, 100},  {0, -1, 100, 100},  {0, 0, 640, 100},     {0, 0, 100, 350},
        {101, 0, 100, 100}, {0, 101, 100, 100}, {700, 400, 800, 500},
    };
    SetViewArea(50, 60, 150, 160, true);
    for (const LineCase& c : refused) {
        SCOPED_TRACE(testing::Message() << c.x1 << "," << c.y1 << "," << c.x2 << "," << c.y2);
        SetViewArea(static_cast<int16_t>(c.x1), static_cast<int16_t>(c.y1),
                    static_cast<int16_t>(c.x2), static_cast<int16_t>(c.y2), true);
        EXPECT_EQ(GraphicsError(), GraphicsFailed);
        EXPECT_EQ(GraphicsError(), GraphicsOk);
    }
    // The view before still holds.
    ClearScreen();
    PlotPixel(0, 0, 1);
    PlotPixel(101, 0, 1);
    EXPECT_EQ(Ink(), (Pixels{{50, 60}}));
    // A box of one pixel, and the whole screen, are fine.
    SetViewArea(639, 349, 639, 349, true);
    EXPECT_EQ(GraphicsError(), GraphicsOk);
    SetViewArea(0, 0, 639, 349, true);
    EXPECT_EQ(GraphicsError(), GraphicsOk);
}

// ---- Images ----

TEST_F(Graphics_, ASavedImageComesBackUnchangedAtViewCoordinates) {
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            TheMachine().frame[100 + y][200 + x] = static_cast<uint8_t>((x * 7 + y * 3) % 16);
    SetViewArea(200, 100, 400, 300, true);
    std::vector<uint8_t> image(ImageSize(0, 0, 39, 29));
    SaveImage(0, 0, 39, 29, image.data());
    std::vector<uint8_t> original(&TheMachine().frame[0][0],
                                  &TheMachine().frame[0][0] + sizeof TheMachine().frame);

    // Back where it came from, over scribbles: the box is as it was.
    SetBarFill(1, 15);
    FillBar(5, 5, 30, 20);
    DrawImage(0, 0, image.data(), 0);
    EXPECT_TRUE(std::equal(original.begin(), original.end(), &TheMachine().frame[0][0]));

    // Elsewhere: top left at the point given, in the view's coordinates.
    DrawImage(100, 50, image.data(), 0);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ(At(300 + x, 150 + y), (x * 7 + y * 3) % 16) << x << "," << y;
    EXPECT_EQ(At(299, 150), 0);
    EXPECT_EQ(At(340, 150), 0);
}

TEST_F(Graphics_, AnImageIsClippedToTheView) {
    SetBarFill(1, 3);
    FillBar(0, 0, 9, 9);
    std::vector<uint8_t> image(ImageSize(0, 0, 9, 9));
    SaveImage(0, 0, 9, 9, image.data());
    SetViewArea(100, 100, 104, 104, true);
    DrawImage(-5, -5, image.data(), 0);
    Pixels inView;
    for (auto p : Ink())
        if (p.first >= 100) inView.insert(p);
    EXPECT_EQ(inView.size(), 25u);
    EXPECT_EQ(BoundsOf(inView).right, 104);
}

TEST_F(Graphics_, ABufferOfImageSizeHoldsTheSaveWhateverTheView) {
    // Sized while the box hangs off the screen's corner, saved once a view
    // has put all of it on the screen.
    const uint32_t size = ImageSize(-10, -10, 9, 9);
    std::vector<uint8_t> image(size + 64, 0xAB);
    SetViewArea(100, 100, 300, 300, true);
    SaveImage(-10, -10, 9, 9, image.data());
    EXPECT_TRUE(std::all_of(image.begin() + size, image.end(), [](uint8_t b) { return b == 0xAB; }))
        << "the save ran past the buffer";
}

// ---- Text ----

const int16_t alignments[3] = {0, 1, 2};

// The first pixel of a box placed against p: 0 starts there, 1 centres, 2 ends there.
int Expected(int p, int extent, int16_t placement) {
    if (placement == 1) return p - extent / 2;
    if (placement == 2) return p - (extent - 1);
    return p;
}

TEST_F(Graphics_, BitmapTextAnchorsItsBoxByTheAlignment) {
    // Full blocks fill their whole box, so the ink is the box.
    const std::string_view blocks("\xDB\xDB\xDB", 3);
    for (int16_t size : {1, 2}) {
        SelectFont(DefaultFont, 0, size);
        const int width = TextWidth(blocks), height = TextHeight(blocks);
        EXPECT_EQ(width, 24 * size);
        EXPECT_EQ(height, 8 * size);
        for (int16_t h : alignments)
            for (int16_t v : alignments) {
                SCOPED_TRACE(testing::Message() << "size " << size << " h " << h << " v " << v);
                ClearScreen();
                SetTextAlign(h, v);
                DrawText(300, 100, blocks);
                const Bounds b = BoundsOf(Ink());
                EXPECT_EQ(b.left, Expected(300, width, h));
                EXPECT_EQ(b.right, b.left + width - 1);
                // v counts from the bottom: 0 bottom, 2 top.
                EXPECT_EQ(b.top, Expected(100, height, static_cast<int16_t>(2 - v)));
                EXPECT_EQ(b.bottom, b.top + height - 1);
                EXPECT_EQ(Ink().size(), static_cast<size_t>(width * height));
            }
    }
}

TEST_F(Graphics_, StrokedTextAnchorsItsBoxByTheAlignment) {
    // H stands from the capital top to the baseline, within its advance.
    SelectFont(SmallFont, 0, 4);
    const int width = TextWidth("HH"), height = TextHeight("HH");
    EXPECT_GT(width, 8);
    EXPECT_GT(height, 5);
    for (int16_t h : alignments)
        for (int16_t v : alignments) {
            SCOPED_TRACE(testing::Message() << "h " << h << " v " << v);
            ClearScreen();
            SetTextAlign(h, v);
            DrawText(300, 100, "HH");
            const Bounds b = BoundsOf(Ink());
            const int left = Expected(300, width, h);
            const int top = Expected(100, height, static_cast<int16_t>(2 - v));
            EXPECT_EQ(b.top, top);
            EXPECT_EQ(b.bottom, top + height - 1);
            EXPECT_GE(b.left, left);
            EXPECT_LE(b.right, left + width - 1);
            EXPECT_LE(b.left - left, 3); // the side bearings are small
            EXPECT_LE(left + width - 1 - b.right, 3);
        }
}

TEST_F(Graphics_, TextIsDrawnInTheDrawColourAndClippedToTheView) {
    SetViewArea(100, 100, 119, 103, true);
    SetDrawColor(12);
    DrawText(-4, 0, "ABC");
    SelectFont(SmallFont, 0, 4);
    DrawText(0, 0, "WWW");
    const Pixels ink = Ink();
    ASSERT_FALSE(ink.empty());
    const Bounds b = BoundsOf(ink);
    EXPECT_GE(b.left, 100);
    EXPECT_LE(b.right, 119);
    EXPECT_GE(b.top, 100);
    EXPECT_LE(b.bottom, 103);
    for (auto [x, y] : ink)
        EXPECT_EQ(At(x, y), 12);
}

TEST_F(Graphics_, TheRunKeysReminderFitsTheCrystalScreensCorner) {
    // As the crystal program writes it: small font at size 4, left and top,
    // in a view that ends 13 pixels below the point and 44 to its right.
    SetViewArea(0, 0, 639, 349, false);
    SelectFont(SmallFont, 0, 4);
    SetTextAlign(0, 2);
    DrawText(595, 336, "Q R P");
    const Bounds b = BoundsOf(Ink());
    EXPECT_GE(b.left, 595);
    EXPECT_LE(b.right, 634);
    EXPECT_GE(b.top, 336);
    EXPECT_LE(b.bottom, 346);
    EXPECT_GE(b.bottom - b.top, 6); // readable, not a speck
}

TEST_F(Graphics_, EveryCharacterHasInkInBothFonts) {
    for (int16_t font : {DefaultFont, SmallFont}) {
        SelectFont(font, 0, 1);
        for (int code = 1; code < 255; ++code) {
            if (code == 32) continue;
            ClearScreen();
            const char c = static_cast<char>(code);
            DrawText(100, 100, std::string_view(&c, 1));
            EXPECT_FALSE(Ink().empty()) << "font " << font << " code " << code;
        }
    }
    // A character the stroked font lacks is its look-alike: ◄ as <.
    SelectFont(SmallFont, 0, 4);
    ClearScreen();
    DrawText(100, 100, "\x11");
    const Pixels pointer = Ink();
    ClearScreen();
    DrawText(100, 100, "<");
    EXPECT_EQ(pointer, Ink());
}

// The number of separate runs of ink across the middle of a glyph, down and across.
int RunsDown(const uint8_t* glyph, int rows, int column) {
    int runs = 0;
    bool in = false;
    for (int r = 0; r < rows; ++r) {
        const bool ink = glyph[r] & (0x80 >> column);
        if (ink && !in) ++runs;
        in = ink;
    }
    return runs;
}

int RunsAcross(uint8_t row) {
    int runs = 0;
    bool in = false;
    for (int b = 0; b < 8; ++b) {
        const bool ink = row & (0x80 >> b);
        if (ink && !in) ++runs;
        in = ink;
    }
    return runs;
}

TEST(GraphicsFonts, DoubleLineBoxCharactersAreReallyDouble) {
    // Horizontal lines at column 0, vertical lines across the middle row.
    struct Box {
        uint8_t code;
        int across, down;
    };
    const Box boxes[] = {{196, 1, 0}, {205, 2, 0}, {179, 0, 1}, {186, 0, 2},
                         {197, 1, 1}, {206, 2, 2}, {216, 2, 1}, {215, 1, 2}};
    for (const Box& box : boxes) {
        SCOPED_TRACE(testing::Message() << "code " << int(box.code));
        EXPECT_EQ(RunsDown(Font8x8[box.code], 8, 0), box.across);
        EXPECT_EQ(RunsAcross(Font8x8[box.code][0]), box.down);
        EXPECT_EQ(RunsDown(Font8x14[box.code], Font8x14Rows, 0), box.across);
        EXPECT_EQ(RunsAcross(Font8x14[box.code][0]), box.down);
    }
}

} // namespace
