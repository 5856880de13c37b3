// The two picture commands, GO and AutoCycle, the keys that end a picture,
// and the text-mode menu screen every graphics command comes back to.
#pragma once

#include <cstdint>

// Esc, 'Q' and 'q' end the program from a picture.
bool IsQuitKey(uint8_t key);

void ShowMenuScreen();
void RunGo();
void RunAutoCycle();
void ApplyPresetOne();
void ApplyPresetTwo();
// AutoCycle's choice of settings: one of the two presets or random ones.
void ChooseAutoCycleSettings();
// AutoCycle's choice of colour table.
void ChooseAutoCycleTable();
