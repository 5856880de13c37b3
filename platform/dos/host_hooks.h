// What the hosts of a machine take from the DOS layer beyond what a program
// sees in dos.h: the host (native and the page) hands the display back
// through it at a program's end and anchors its paths at the executable;
// the driver starts whole programs of the disk with it.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>

// What ends a program hands the display back through: the host installs it,
// so the DOS layer need not know who presents the machine. It returns true
// when the user still sees the program's last screen afterwards.
void SetShutdownHook(bool (*hook)());

// Starts the program file at hostPath on this machine (the machine's
// descriptors inherited, its name in the environment) without waiting for
// it. The arguments are split on blanks, never given to a shell. Returns 0
// and the child's pid, or the DOS code of why it could not start. The child
// gets Ctrl+Break back unless it was ignored before the caller set it aside.
uint16_t SpawnOnMachine(const std::string& hostPath, std::string_view arguments, pid_t& pid,
                        bool breakIgnoredBefore = false);
// 0 when hostPath names a file RunProgram can start, else 2, 3 or 11.
uint16_t CheckProgramFile(const std::string& hostPath);

// The program's command line, from its main: what ProgramArgument gives.
void SetProgramArguments(int argc, char** argv);

// The host path of the running executable.
std::string OwnExecutablePath();
