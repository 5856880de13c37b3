// Taking the user's terminal over and giving it back. Every way out (the
// front end's stop, exit, a signal, a crash) ends in GiveBackTerminal.
#pragma once

#include <string>

// Saves the terminal's modes, puts it in raw mode and on the alternate
// screen. False with a message when the descriptors are not a terminal.
bool TakeOverTerminal(int inputFd, int outputFd, bool cursorStyles, std::string& error);
// Puts back everything TakeOverTerminal changed. Async-signal-safe: one
// write() of a text built beforehand and tcsetattr() of the saved modes.
// Only the first call after a take-over does anything.
void GiveBackTerminal();
// True between a take-over and the give-back.
bool TerminalHeld();
