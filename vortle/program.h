// Vortle from start to end: the menu bar's contents, the command loop and
// the three help pages.
#pragma once

#include <cstdint>

constexpr int16_t QuitCommand = 199;

void RunVortle(); // the whole program; ends it with exit code 0 after QUIT
void BuildVortleMenu();
void RunCommandLoop();
// Carries out one command code of the menu bar; codes it does not know do nothing.
void RunVortleCommand(int16_t code);
void ShowWhoPage();
void ShowWhatPage();
void ShowHowPage();
