#include "frostlin/growth.h"

#include <algorithm>
#include <cstring>

#include "frostlin/frostlin.h"
#include "platform/dos/random.h"
#include "platform/machine/keyboard.h"

// Each scheme sets entries 0..14 only: entry 15 is never drawn with.
const PaletteRecord ColorSchemes[ColorSchemeCount] = {
    {15, {0, 4, 6, 14, 12, 4, 6, 14, 12, 4, 6, 14, 12, 4, 6, 14}},         // 1 Red & Yellow
    {15, {0, 5, 1, 9, 13, 5, 1, 9, 13, 5, 1, 9, 13, 5, 1, 9}},             // 2 Blue & Magenta
    {15, {0, 3, 11, 1, 9, 3, 11, 1, 9, 3, 11, 1, 9, 3, 11, 3}},            // 3 White & Blue
    {15, {0, 2, 10, 2, 10, 2, 1, 2, 9, 2, 10, 10, 9, 2, 1, 2}},            // 4 Green & Blue
    {15, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},          // 5 MultiColor
    {15, {0, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5}},                // 6 Magenta
    {15, {0, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4}},                // 7 Red
    {15, {0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},                // 8 Blue
    {15, {0, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14}}, // 9 Yellow
    {15, {0, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2}},                // 10 Green
    {15, {7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},                // 11 Negative
};

namespace {

// Where a block sends a tip: one grid step (4 pixels across or 3 down) and
// the heading it leaves with.
struct TipMove {
    int8_t dx, dy;
    uint8_t heading;
};
constexpr TipMove Up = {0, -3, HeadingUp};
constexpr TipMove Down = {0, 3, HeadingDown};
constexpr TipMove Right = {4, 0, HeadingRight};
constexpr TipMove Left = {-4, 0, HeadingLeft};

// What a block does to a tip of each heading (up, down, right, left): the
// new place of tip i and, for the splitting blocks, of the new tip k.
struct BlockMoves {
    TipMove tip[4];
    TipMove newTip[4];
};
constexpr BlockMoves BlockTable[BlockKinds] = {
    /* Straight     */ {{Up, Down, Right, Left}, {}},
    /* Left Turn    */ {{Left, Right, Up, Down}, {}},
    /* Right Turn   */ {{Right, Left, Down, Up}, {}},
    // A crossbar across the old heading, with a tip at each end heading out.
    /* Tee          */ {{Right, Right, Up, Up}, {Left, Left, Down, Down}},
    // The old tip turns as a turn would; the new one goes on straight.
    /* Right Branch */ {{Right, Left, Down, Up}, {Up, Down, Right, Left}},
    /* Left Branch  */ {{Left, Right, Up, Down}, {Up, Down, Right, Left}},
};

constexpr bool Splits(BlockKind block) {
    return block >= Tee;
}

// A tip is written a field at a time: built whole and copied, its five
// bytes went through the stack and came back as a wider read that had to
// wait for the narrow writes to land.
void Place(GrowthTip& tip, int16_t x, int16_t y, uint8_t heading) {
    tip.X = x;
    tip.Y = y;
    tip.Heading = heading;
}

uint16_t GenerationColor() {
    return static_cast<uint16_t>(RandomBelow(14) + 1);
}

// The draw: a range taken as unsigned, a result compared as signed, so a
// negative total or a negative proportion decides as it always has.
int16_t DrawBlockNumber() {
    return static_cast<int16_t>(
        RandomBelow(static_cast<uint16_t>(Frostlin.settings.ProportionTotal)));
}

void CopyLiveTips() {
    CrystalFigure& figure = Frostlin.figure;
    // The whole table every time, whatever TipCount is: one block copy.
    std::memcpy(figure.PreviousTips.get(), figure.LiveTips.get(), sizeof(GrowthTip) * TipCapacity);
}

bool HaveFigure() {
    return Frostlin.figure.LiveTips != nullptr;
}

// Both frame outlines, as rectangles whose corners step in by a grid step.
struct FramePoint {
    int16_t x, y;
};
constexpr FramePoint OuterOutline[] = {{4, 0},     {635, 0},   {635, 3}, {639, 3}, {639, 346},
                                       {635, 346}, {635, 349}, {4, 349}, {4, 346}, {0, 346},
                                       {0, 3},     {4, 3},     {4, 0}};
constexpr FramePoint InnerOutline[] = {{7, 2},     {631, 2},   {631, 5}, {635, 5}, {635, 344},
                                       {631, 344}, {631, 347}, {7, 347}, {7, 344}, {4, 344},
                                       {4, 5},     {7, 5},     {7, 2}};

template <std::size_t N> void DrawOutline(const FramePoint (&points)[N]) {
    MovePen(points[0].x, points[0].y);
    for (std::size_t i = 1; i < N; ++i)
        DrawLineTo(points[i].x, points[i].y);
}

void SelectDrawingArea() {
    SetViewArea(DrawingArea.x1, DrawingArea.y1, DrawingArea.x2, DrawingArea.y2, true);
}

void CaptureEdgeStrips() {
    EdgeStrips& strips = Frostlin.edgeStrips;
    strips.left.assign(ImageSize(LeftStrip.x1, LeftStrip.y1, LeftStrip.x2, LeftStrip.y2), 0);
    strips.right.assign(ImageSize(RightStrip.x1, RightStrip.y1, RightStrip.x2, RightStrip.y2), 0);
    SaveImage(LeftStrip.x1, LeftStrip.y1, LeftStrip.x2, LeftStrip.y2, strips.left.data());
    SaveImage(RightStrip.x1, RightStrip.y1, RightStrip.x2, RightStrip.y2, strips.right.data());
}

void RestoreEdgeStrips() {
    const EdgeStrips& strips = Frostlin.edgeStrips;
    if (!strips.left.empty()) DrawImage(LeftStrip.x1, LeftStrip.y1, strips.left.data(), 0);
    if (!strips.right.empty()) DrawImage(RightStrip.x1, RightStrip.y1, strips.right.data(), 0);
}

} // namespace

void SetDefaultSettings(CrystalSettings& settings) {
    settings.BlockProportions[Straight] = 9;
    settings.BlockProportions[LeftTurn] = 1;
    settings.BlockProportions[RightTurn] = 1;
    settings.BlockProportions[Tee] = 1;
    settings.BlockProportions[RightBranch] = 0;
    settings.BlockProportions[LeftBranch] = 0;
    ComputeThresholds(settings);
    settings.BranchLimit = 2048;
    settings.ColorScheme = 5;
    settings.PauseBetweenFigures = false;
    settings.GenerationDelay = 0;
}

void ComputeThresholds(CrystalSettings& settings) {
    int16_t sum = 0;
    for (int block = 0; block < BlockKinds; ++block) {
        sum = Wrap16(sum + settings.BlockProportions[block]);
        // T1..T5 are the running sums up to Right Branch; Left Branch takes the rest.
        if (block < ThresholdCount) settings.DrawThresholds[block] = sum;
    }
    settings.ProportionTotal = sum;
}

void ApplyColorScheme() {
    const int16_t scheme = Frostlin.settings.ColorScheme;
    if (scheme >= 1 && scheme <= ColorSchemeCount) SetPalette(ColorSchemes[scheme - 1]);
}

void NewFigure() {
    CrystalFigure& figure = Frostlin.figure;
    // Never two figures on the heap, even if a caller forgot to give one back.
    if (HaveFigure()) ReleaseFigure();
    figure.LiveTips.reset(new GrowthTip[TipCapacity]());
    figure.PreviousTips.reset(new GrowthTip[TipCapacity]());
    figure.TipCount = 4;

    SeedRandom();

    SetViewArea(0, 0, 639, 349, true);
    SetDrawColor(FrameColor);
    DrawOutline(OuterOutline);
    DrawOutline(InnerOutline);

    SelectDrawingArea();
    if (Frostlin.FirstFigure) {
        CaptureEdgeStrips();
        Frostlin.FirstFigure = false;
    } else {
        // Wipes what the last figure drew into the strips, frame pieces back.
        RestoreEdgeStrips();
    }
    SetViewArea(8, 3, 630, 346, true);
    ClearViewArea();
    SelectDrawingArea();

    SetDrawColor(FrameColor);
    DrawText(590, 333, "Q R P");

    SetDrawColor(GenerationColor());
    DrawLine(310, 171, 318, 171);
    DrawLine(314, 168, 314, 174);

    figure.LiveTips[0] = {314, 168, HeadingUp};
    figure.LiveTips[1] = {314, 174, HeadingDown};
    figure.LiveTips[2] = {310, 171, HeadingLeft};
    figure.LiveTips[3] = {318, 171, HeadingRight};
}

void ReleaseFigure() {
    CrystalFigure& figure = Frostlin.figure;
    figure.LiveTips.reset();
    figure.PreviousTips.reset();
    figure.TipCount = 0;
}

void ApplyBlock(BlockKind block) {
    if (!HaveFigure()) return;
    CrystalFigure& figure = Frostlin.figure;
    const BlockMoves& moves = BlockTable[block];
    const int16_t n = std::clamp<int16_t>(figure.TipCount, 0, TipCapacity);
    GrowthTip* const live = figure.LiveTips.get();
    const GrowthTip* const previous = figure.PreviousTips.get();
    if (n == 0) {
        // Nothing to draw, so the screen is not asked for either.
        if (Splits(block)) figure.TipCount = 0;
        return;
    }
    LineBatch lines;
    if (!Splits(block)) {
        for (int16_t i = 0; i < n; ++i) {
            const int16_t x = previous[i].X, y = previous[i].Y;
            const TipMove& move = moves.tip[previous[i].Heading & 3];
            const int16_t tx = Wrap16(x + move.dx), ty = Wrap16(y + move.dy);
            Place(live[i], tx, ty, move.heading);
            lines.Line(x, y, tx, ty);
        }
        return;
    }
    // The run loop stops at the branch limit, so a split always fits; should
    // it not, the tips that would lie beyond the storage are not kept.
    const int16_t room = static_cast<int16_t>(TipCapacity - n);
    int16_t penX = 0, penY = 0;
    for (int16_t i = 0; i < n; ++i) {
        const int16_t x = previous[i].X, y = previous[i].Y;
        const uint8_t heading = previous[i].Heading & 3;
        const TipMove& move = moves.tip[heading];
        const TipMove& split = moves.newTip[heading];
        const int16_t tx = Wrap16(x + move.dx), ty = Wrap16(y + move.dy);
        const int16_t nx = Wrap16(x + split.dx), ny = Wrap16(y + split.dy);
        Place(live[i], tx, ty, move.heading);
        if (i < room) Place(live[n + i], nx, ny, split.heading);
        if (block == Tee) {
            lines.Line(tx, ty, nx, ny);
        } else {
            // Drawn as the pen would: from the tip back to the old place and
            // out to the new tip, where the pen is left.
            lines.Line(tx, ty, x, y);
            lines.Line(x, y, nx, ny);
            penX = nx;
            penY = ny;
        }
    }
    if (block != Tee) MovePen(penX, penY);
    figure.TipCount = static_cast<int16_t>(n + std::min(n, room));
}

void GrowGeneration() {
    if (!HaveFigure()) return;
    CopyLiveTips();
    SetDrawColor(GenerationColor());
    const int16_t r = DrawBlockNumber();
    const int16_t* t = Frostlin.settings.DrawThresholds;
    BlockKind block = LeftBranch;
    if (r < t[0])
        block = Straight;
    else if (r < t[1])
        block = LeftTurn;
    else if (r < t[2])
        block = RightTurn;
    else if (r < t[3])
        block = Tee;
    else if (r < t[4])
        block = RightBranch;
    ApplyBlock(block);
}

void FinishingGeneration() {
    if (!HaveFigure()) return;
    CopyLiveTips();
    SetDrawColor(GenerationColor());
    const int16_t r = DrawBlockNumber();
    const int16_t* t = Frostlin.settings.DrawThresholds;
    // Only the blocks that keep the tip count; a split's share draws nothing.
    if (r < t[0])
        ApplyBlock(Straight);
    else if (r < t[1])
        ApplyBlock(LeftTurn);
    else if (r < t[2])
        ApplyBlock(RightTurn);
}

void FinishFigure() {
    const int16_t total = Frostlin.settings.ProportionTotal;
    int16_t c = static_cast<int16_t>(RandomBelow(static_cast<uint16_t>(Wrap16(2 * total))));
    const int16_t last = static_cast<int16_t>(total / 3); // truncates, as div does
    while (c >= last && !KeyWaiting()) {
        FinishingGeneration();
        c = Wrap16(c - 1);
    }
}
