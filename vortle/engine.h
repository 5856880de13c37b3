// The squiggle engine: walkers stepping in the upper-left quadrant, every
// plot mirrored into the other three, and one ring of recent plots that
// blanks each point again a set number of plots later.
#pragma once

#include <cstdint>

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

void ClearEchoRing();
void PickDirection(Walker& walker);
int16_t PickColor();
void PlaceWalker(Walker& walker);
void StartWalker(Walker& walker);
void StepWalker(Walker& walker);
void PlotMirrored(const Walker& walker);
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
