// Vortle's colour state (the table, the palette, the background) and the one
// way into the graphics screen every picture and colour editor takes.
#pragma once

#include <cstdint>

#include "vortle/vortle.h"

using PredefinedTable = int16_t[ColorTableSize];

extern const PredefinedTable GreenTable, MagentaTable, BrownTable, BlueTable, RedTable, MultiTable;

void EnterGraphicsScreen();
void ApplyPredefinedTable(const PredefinedTable& table);
void FillTableOneColor();
void FillTableThreeColors();
void ResetColors();
