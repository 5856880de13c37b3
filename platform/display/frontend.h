// Front ends present the machine (text screen, graphics, bell) and feed its
// keyboard, each on a thread of its own. Only the host process runs one.
#pragma once

#include <string>

#include "platform/machine/machine.h"

struct FrontEnd {
    const char* name;
    // Takes over the display and starts the front end's thread.
    bool (*start)(std::string& error);
    // Stops the thread and gives the display back. Called once per start.
    void (*stop)();
    // Gives the display back from a signal handler: async-signal-safe only.
    void (*emergencyRestore)();
};

const FrontEnd& HeadlessFrontEnd();
const FrontEnd& TerminalFrontEnd();
// nullptr when the window front end was not built.
const FrontEnd* WindowFrontEnd();

// The front end the settings ask for; Auto picks the window when a display
// server is reachable, else the terminal when stdin and stdout are one that
// takes escape sequences, else headless.
DisplayKind ChooseDisplay(DisplayKind asked);
// Why the terminal display cannot run here, or empty when it can.
std::string WhyNoTerminal();

bool StartFrontEnd(DisplayKind kind, std::string& error);
void StopFrontEnd();
void EmergencyRestoreFrontEnd();

// Ctrl+Break from a front end: ends the program running on the machine now.
void RequestBreak();
// What Ctrl+Break does when the host itself is the program running; the host
// installs it.
void SetBreakHandler(void (*handler)());
