// A program's end as an unwinding to whoever called the program: how the
// in-process test machine runs a program, and how the page runs one program
// of the disk from another on one machine.
#pragma once

#include <cstdint>

struct ProgramEnded {
    uint8_t code;
};

// From now on EndProgram (and so a run-time error) throws ProgramEnded
// instead of ending the process.
void UnwindProgramEnds();

// The exit code a call ends the program with; -1 when it returned.
template <class Call> int ExitCodeOfCall(Call call) {
    try {
        call();
    } catch (const ProgramEnded& ended) {
        return ended.code;
    }
    return -1;
}
