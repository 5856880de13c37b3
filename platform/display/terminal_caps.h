// What the user's terminal can do, as far as its environment tells: colour
// depth, cursor styles and its size.
#pragma once

#include "platform/display/terminal_output.h"

struct TerminalCapabilities {
    ColourDepth depth = ColourDepth::Ansi16;
    bool cursorStyles = false; // DECSCUSR: underline and block cursors
};

// From the values of COLORTERM and TERM (either may be null).
TerminalCapabilities CapabilitiesFor(const char* colorTerm, const char* term);
// From this process's environment.
TerminalCapabilities DetectTerminalCapabilities();

struct TerminalSize {
    int columns = 0;
    int rows = 0;
    bool operator==(const TerminalSize&) const = default;
};

// The size of the terminal on the descriptor; a terminal that will not say
// counts as the PC's 80 x 25.
TerminalSize QueryTerminalSize(int fd);
