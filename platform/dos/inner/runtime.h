// What the DOS service modules share among themselves: the error state of
// the run-time and a child's exit code. Programs use dos.h only, the hosts
// host_hooks.h.
#pragma once

#include <cstdint>

#include "platform/dos/dos.h"

// A failed file or printer operation: with checking on it ends the program
// with a run-time error; with checking off the code waits for IoResult. The
// first code stays until it is read, so a later close cannot hide it.
void ReportIoError(uint16_t code);
void SetLastDosError(uint16_t code);

// Low byte the child's exit code, high byte how it ended; ChildExitCode reads it.
void SetChildExitCode(uint16_t code);
