// Everything Frostlin remembers from start to end, in one place.
#pragma once

#include <cstdint>

#include "frostlin/growth.h"

struct FrostlinState {
    // The fields the program flow and the growth engine name.
    bool FirstFigure = true;
    uint16_t SavedTextMode = 3; // the text mode the program started in
    uint8_t LastKey = 0;        // the last key the title screen or the run loop read

    // This program's own names: the settings, the figure's tips and the edge strips.
    CrystalSettings settings;
    CrystalFigure figure;  // the figure being grown; empty between figures
    EdgeStrips edgeStrips; // captured by the first figure of the run
};

extern FrostlinState Frostlin;
