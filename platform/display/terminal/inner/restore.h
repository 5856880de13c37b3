// Taking the user's terminal over and giving it back. Every way out (the
// front end's stop, exit, a signal, a crash) ends in GiveBackTerminal; a
// stop of the job gives it back for the while, and the continue takes it again.
#pragma once

#include <string>

// Saves the terminal's modes, puts it in raw mode and on the alternate
// screen. False with a message when the descriptors are not a terminal.
// With lineDrawing every give-back switches the line-drawing set out.
bool TakeOverTerminal(int inputFd, int outputFd, bool cursorStyles, std::string& error,
                      bool lineDrawing = false);
// Turns on the kitty keyboard protocol's escape codes told apart, for a
// terminal that said it speaks it: Esc then comes as a sequence of its own
// instead of a byte that must wait to be told from a sequence's start. The
// give-back and the stop turn it off again, the continue on.
void UseKeyboardProtocol();
// Puts back everything TakeOverTerminal changed. Async-signal-safe: one
// write() of a text built beforehand and tcsetattr() of the saved modes.
// Only the first call after a take-over does anything.
void GiveBackTerminal();
// True between a take-over and the give-back, except while the job is stopped.
bool TerminalHeld();

// For a stop of the job (Ctrl+Z): the terminal as it was before the take-over,
// for the shell. Async-signal-safe.
void SuspendTerminal();
// For the continue after a stop, whether or not SuspendTerminal came first
// (a SIGSTOP cannot be seen, and the shell may have put its own modes back):
// raw mode and the alternate screen again, and a repaint asked for. Nothing
// while the job runs in the background; the next continue in the foreground
// takes it. Async-signal-safe.
void ResumeTerminal();
// Whether the whole screen must be drawn afresh (the terminal was away); asks
// only once.
bool TakeRepaintRequest();

// While the front end owns the terminal, standard error (this process's
// and every child's, which inherit it) goes into a bounded buffer instead of
// across the picture. Returns the descriptor to drain, or -1 when it cannot
// be done (standard error then stays as it was).
int CaptureStandardError();
// Reads what is waiting on the capture into the buffer, never blocking.
void DrainStandardError();
// Puts standard error back and writes what was caught to it, with a note of
// what did not fit. Async-signal-safe; only the first call after a capture
// does anything.
void ReleaseStandardError();
