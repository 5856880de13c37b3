// The customisation menus: a light grey panel over the title screen, drawn
// with the text console, that edits the crystal settings.
#pragma once

#include <cstdint>

// The panel's own window, 66 columns by 13 rows; the coordinates of every
// menu screen are relative to it.
constexpr int MenuLeft = 8, MenuTop = 10, MenuRight = 73, MenuBottom = 22;

void CustomizationMenu();
void GeometryMenu();
void ColorMenu();
void SizeMenu();
void PauseMenu();
void TimingMenu();

// Leaves the cursor on the cell it is on, showing light grey.
void ParkCursor();
// The double-line box with stepped corners every menu sits in: side columns
// left and right, rows top to bottom, in the current colour.
void SteppedBox(int left, int right, int top, int bottom);
