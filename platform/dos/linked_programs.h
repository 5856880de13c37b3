// Where every program of the disk is linked into one module (the page), a
// program file is a name on drive A: and a call: RunProgram finds the file,
// checks its memory need and calls the program on this same machine; its
// end unwinds back to the caller.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

struct LinkedProgram {
    const char* fileName; // as on the disk, e.g. "VORTLE.EXE"
    // The program file's own main, renamed in the module; it runs the
    // program through RunOnMachine as an attached program does.
    int (*main)(int argc, char** argv);
    uint32_t memoryKb; // what the program file states (its PROGRAM_MEMORY_NEED)
    // Puts the program's own records as a new process of it finds them:
    // in the module they outlive a run. Null: the program keeps none.
    void (*fresh)() = nullptr;
};

// The programs of the module; kept, not copied.
void SetLinkedPrograms(std::span<const LinkedProgram> programs);
