// The three colour editors of the Color menu, on the graphics screen so the
// user sees the real colours while changing them.
#pragma once

void EditColorTable();
void EditPalette();
void EditBackground();
