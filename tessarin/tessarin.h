// Everything Tessarin remembers from start to end, in one place.
#pragma once

#include <array>
#include <cstdint>

#include "platform/base/shortstring.h"
#include "tui/menubar.h"
#include "tui/screen.h"

constexpr int ProgramRows = 5;

struct TessarinState {
    // The disk's programs: menu labels, and the bases of their program and
    // document file names.
    std::array<ShortString<8>, ProgramRows + 1> ProgramTable{"",       "Vortle",  "Frostlin",
                                                             "Caromy", "Dunelot", "Pipewyn"};
    // Drive and directory of Tessarin's own program file, ending in a
    // backslash; empty when the system names no path for it.
    ShortString<67> DiskDirectory;
    uint16_t StartupCursorShape = 0x0607;
    // The whole screen while a child runs.
    std::array<ScreenCell, 80 * 25> ScreenSaveArea{};
    MenuBar LauncherMenuBar{};
};

extern TessarinState Tessarin;
