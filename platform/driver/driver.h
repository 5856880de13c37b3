// Whole programs on a headless machine hosted by the calling process: the
// driver starts a program file of the disk as a child on that machine, so a
// test or a tool types keys into the machine's keyboard (keyboard.h) and
// reads its screen while the real program runs. Tests and tools use it, and
// so do the build's icons: nothing of it is the tests' alone.
#pragma once

#include <string>
#include <string_view>

#include "platform/machine/machine.h"

struct ProgramRun {
    int pid = -1;         // the program's process while it is known
    bool ended = false;   // it has ended and been reaped
    int waitStatus = 0;   // how it ended, as the host reports it
    std::string hostPath; // the program file started
    std::string error;    // why it could not start

    ProgramRun() = default;
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;
    // A test that fails half way must not leave its program running.
    ~ProgramRun();
};

// Creates a fresh machine hosted by this process: the settings from the
// environment, headless and unthrottled, then adjust; the printer port
// answers as the settings say. False, with why, for a bad setting.
bool CreateHeadlessMachine(void (*adjust)(MachineSettings&), std::string& error);

// Creates a fresh headless machine as above and starts programFile from
// drive A: with the command tail arguments. The file
// is looked for in the machine's disk directory, then in VPC_DISK.
bool StartProgramRun(ProgramRun& run, std::string_view programFile,
                     void (*adjust)(MachineSettings&) = nullptr, std::string_view arguments = {});
// Waits until the screen shows text at (column, row), 1-based. False when
// the time runs out or the program ended without showing it.
bool WaitForText(ProgramRun& run, int column, int row, std::string_view text, int timeoutMs);
// The same, anywhere on the screen.
bool WaitForTextAnywhere(ProgramRun& run, std::string_view text, int timeoutMs);
// Waits until the program has ended; false when the time ran out first.
bool WaitForExit(ProgramRun& run, int timeoutMs);
// True while the program has not been seen to end.
bool ProgramRunning(ProgramRun& run);
// The exit code once it ended; 128 + the signal when a signal ended it; -1
// while it runs.
int ExitCodeOf(const ProgramRun& run);
// The text of count cells from (column, row), 1-based, as characters, on
// the machine's visible text page.
std::string ScreenText(int column, int row, int count);
// The whole visible text screen, rows joined by newlines, code page 437 bytes.
std::string ScreenDump();

// Kills the program if it still runs and reaps it. The machine stays, so
// its last screen can still be read.
void StopProgramRun(ProgramRun& run);
