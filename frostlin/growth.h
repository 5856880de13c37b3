// The crystal growth engine: the settings that steer it, the tips of the
// figure being grown, the frame, and one generation after another.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/base/wrap16.h"
#include "platform/video/graphics.h"

// The building blocks in draw order; the thresholds follow this order, the
// Geometry menu shows another.
enum BlockKind : uint8_t {
    Straight = 0,
    LeftTurn = 1,
    RightTurn = 2,
    Tee = 3,
    RightBranch = 4,
    LeftBranch = 5,
};
constexpr int BlockKinds = 6;
constexpr int ThresholdCount = 5;

// The tip counts the Size menu offers; a figure is complete at one of them.
constexpr int16_t BranchLimits[] = {8192, 4096, 2048, 1024, 512, 256, 128};

struct CrystalSettings {
    int16_t BlockProportions[BlockKinds]; // indexed by BlockKind
    int16_t ProportionTotal;
    int16_t DrawThresholds[ThresholdCount]; // T1..T5
    int16_t BranchLimit;
    int16_t ColorScheme; // 1..11
    bool PauseBetweenFigures;
    uint16_t GenerationDelay; // milliseconds, 0..9999
};

enum TipHeading : uint8_t { HeadingUp = 0, HeadingDown = 1, HeadingRight = 2, HeadingLeft = 3 };

// One growing end of the figure, in drawing-area coordinates. Packed to the
// five bytes a tip has always taken, so a generation copies 40960 bytes.
struct [[gnu::packed]] GrowthTip {
    int16_t X;
    int16_t Y;
    uint8_t Heading;
};
static_assert(sizeof(GrowthTip) == 5);

constexpr int TipCapacity = 8192;

// The figure's storage, allocated per figure by NewFigure and given back by
// ReleaseFigure. Record i of the contract (1-based) is element i - 1.
struct CrystalFigure {
    std::unique_ptr<GrowthTip[]> LiveTips;
    std::unique_ptr<GrowthTip[]> PreviousTips;
    int16_t TipCount = 0;
};

// The view area every figure is drawn in, in screen coordinates.
struct ViewBox {
    int16_t x1, y1, x2, y2;
};
constexpr ViewBox DrawingArea = {5, 3, 634, 346};
// The two columns at the sides of the drawing area that the inner frame
// line reaches into, in drawing-area coordinates.
constexpr ViewBox LeftStrip = {0, 0, 2, 343};
constexpr ViewBox RightStrip = {626, 0, 629, 343};

// Saved images of the strips as the first figure of the run found them.
struct EdgeStrips {
    std::vector<uint8_t> left;
    std::vector<uint8_t> right;
};

constexpr int ColorSchemeCount = 11;
extern const PaletteRecord ColorSchemes[ColorSchemeCount];

// Colour numbers of the frame and label; a generation takes one of 1..14.
constexpr uint16_t FrameColor = 5;

void SetDefaultSettings(CrystalSettings& settings);
void ComputeThresholds(CrystalSettings& settings);
void ApplyColorScheme();

void NewFigure();
void ReleaseFigure();
void GrowGeneration();
// Returns early, leaving the key unread, when a key is waiting.
void FinishFigure();
void FinishingGeneration();
void ApplyBlock(BlockKind block);
