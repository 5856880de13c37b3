// What the DOS service modules share among themselves: the error state of
// the run-time and the spawning of a program on this machine. Programs use
// dos.h only.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dos/dos.h"

// A failed file or printer operation: with checking on it ends the program
// with a run-time error; with checking off the code waits for IoResult. The
// first code stays until it is read, so a later close cannot hide it.
void ReportIoError(uint16_t code);
void SetLastDosError(uint16_t code);

// Starts the program file at hostPath on this machine (the machine's
// descriptors inherited, its name in the environment) without waiting for
// it. The arguments are split on blanks, never given to a shell. Returns 0
// and the child's pid, or the DOS code of why it could not start. The child
// gets Ctrl+Break back unless it was ignored before the caller set it aside.
uint16_t SpawnOnMachine(const std::string& hostPath, std::string_view arguments, pid_t& pid,
                        bool breakIgnoredBefore = false);
// Low byte the child's exit code, high byte how it ended; ChildExitCode reads it.
void SetChildExitCode(uint16_t code);
// 0 when hostPath names a file RunProgram can start, else 2, 3 or 11.
uint16_t CheckProgramFile(const std::string& hostPath);

// What ends a program hands the display back through: the host installs it,
// so the DOS layer need not know who presents the machine. It returns true
// when the user still sees the program's last screen afterwards.
void SetShutdownHook(bool (*hook)());
