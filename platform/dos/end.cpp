// Program end: the exit code a parent reads, and the run-time error report.
// The file services report their failures through the run-time error here,
// so nothing here calls back into them: what must be closed at the end
// (the printer) says so when it opens.
#include <cstdio>
#include <cstdlib>

#include "platform/dos/dos.h"
#include "platform/dos/host_hooks.h"
#include "platform/dos/inner/program_end.h"
#include "platform/dos/inner/runtime.h"
#include "platform/dos/unwind.h"
#include "platform/machine/machine.h"
#include "platform/video/console.h"

namespace {

EndProgramHandler endProgramHandler = nullptr;
bool (*shutdownHook)() = nullptr;
void (*openDeviceCloser)() = nullptr;

[[noreturn]] void ThrowEnded(uint8_t code) {
    throw ProgramEnded{code};
}

} // namespace

void UnwindProgramEnds() {
    endProgramHandler = ThrowEnded;
}

void SetShutdownHook(bool (*hook)()) {
    shutdownHook = hook;
}

void CloseAtProgramEnd(void (*close)()) {
    openDeviceCloser = close;
}

void SetEndProgramHandler(EndProgramHandler handler) {
    endProgramHandler = handler;
}

void EndProgram(uint8_t code) {
    if (endProgramHandler != nullptr) {
        endProgramHandler(code);
        std::abort(); // a handler must not return
    }
    if (openDeviceCloser != nullptr) openDeviceCloser();
    if (shutdownHook != nullptr) shutdownHook();
    std::fflush(nullptr);
    std::exit(code);
}

void RunTimeError(uint16_t code) {
    // As the run-time library reported it: on the screen, then the end of
    // the program with the error as its exit code.
    ResetConsole();
    WriteLine();
    WriteText("Runtime error ");
    WriteNumber(code);
    WriteLine(".");
    // Where the display leaves the last screen standing (a terminal), the
    // report is read there; where it goes with the display, it is said again.
    if (IsMachineHost() && endProgramHandler == nullptr && shutdownHook != nullptr &&
        !shutdownHook())
        std::fprintf(stderr, "Runtime error %u.\n", code);
    EndProgram(static_cast<uint8_t>(code));
}
