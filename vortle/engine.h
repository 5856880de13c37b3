// The squiggle engine: walkers stepping in the upper-left quadrant, every
// plot mirrored into the other three, and one ring of recent plots that
// blanks each point again a set number of plots later.
#pragma once

#include <cstdint>

#include "platform/video/graphics.h"
#include "vortle/vortle.h"

// The run loops ChooseRunVariant picks between.
enum RunVariantNumber : uint8_t {
    OneWalkerOneStep = 0,
    OneWalkerTwoSteps = 1,
    TwoWalkersOneStep = 2,
    TwoWalkersTwoSteps = 3,
    GeneralRun = 4,
};

// What a setup file may hold is not what a run may index: the walker table
// and the ring have fixed sizes.
int16_t WalkersInRun(const VortleSettings& settings);
int16_t EchoInRun(const VortleSettings& settings);

// The four mirror points of (x, y), in the order every plot and erase uses:
// x = 320 and y = 175 are the axes, never drawn. Inline whatever the
// compiler would weigh: the run loops are made of it.
[[gnu::always_inline]] inline void PlotMirroredPoint(int16_t x, int16_t y, uint16_t colour) {
    constexpr int16_t MirrorWidth = 640;
    constexpr int16_t MirrorHeight = 350;
    PlotPixel(x, y, colour);
    PlotPixel(static_cast<int16_t>(MirrorWidth - x), y, colour);
    PlotPixel(x, static_cast<int16_t>(MirrorHeight - y), colour);
    PlotPixel(static_cast<int16_t>(MirrorWidth - x), static_cast<int16_t>(MirrorHeight - y),
              colour);
}
// A walker's point in its colour, mirrored.
[[gnu::always_inline]] inline void PlotMirrored(const Walker& walker) {
    PlotMirroredPoint(walker.X, walker.Y, static_cast<uint16_t>(walker.Color));
}

void ClearEchoRing();
void StartWalker(Walker& walker);
void StepWalker(Walker& walker);
void EchoAndErase(const Walker& walker);
void ChooseRunVariant();

// Each draws until a key is waiting and leaves the key unread.
void RunOneWalkerOneStep();
void RunOneWalkerTwoSteps();
void RunTwoWalkersOneStep();
void RunTwoWalkersTwoSteps();
void RunGeneral();
// The run RunVariant names.
void RunChosenVariant();
// Draws until a key is waiting or at least limit plots are made.
void RunBounded(int16_t limit);
