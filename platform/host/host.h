// Starting a program on the virtual PC.
#pragma once

// The whole life of a program file: attach to the machine this process was
// started on, or create one and host a front end; run the program; end it
// with exit code 0 when it returns. Returns the exit code.
int RunOnMachine(int argc, char** argv, void (*programMain)());

// The host's way out: stops the front end and gives the terminal back. Safe
// to call more than once and from every way out.
void ShutDownHost();
