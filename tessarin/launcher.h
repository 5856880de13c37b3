// Tessarin's start and end, its menu bar, the dispatch loop, the status
// line and the help pages.
#pragma once

#include <cstdint>

// Command codes of the menu bar.
constexpr int16_t QuitCommand = 999;
constexpr int16_t RunCommands = 200;      // + program row
constexpr int16_t DocumentCommands = 300; // + program row
constexpr int16_t ShowTessarinDocument = 399;
constexpr int16_t PrintCommands = 400; // + program row
constexpr int16_t PrintTessarinDocument = 498;
constexpr int16_t PrintInvoice = 499;
constexpr int16_t WhoCommand = 501;
constexpr int16_t WhatCommand = 502;
constexpr int16_t HowCommand = 503;

void RunLauncher();
void BuildLauncherMenu();
void RunLauncherMenu();
void ShowStatusLine();
void ShowLauncherWho();
void ShowLauncherWhat();
void ShowLauncherHow();
// The dispatch of one command code, as the loop does it.
void CarryOutCommand(int16_t code);
