// The conventional memory a program finds free.
#include "platform/dos/dos.h"
#include "platform/machine/machine.h"

uint32_t FreeMemory() {
    // What a DOS of the period and the program itself take from the machine's memory.
    constexpr int64_t DosAndProgramBytes = 131072;
    const int64_t bytes = int64_t{TheMachine().settings.memoryKb} * 1024 - DosAndProgramBytes;
    return bytes > 0 ? static_cast<uint32_t>(bytes) : 0;
}
