// The run-time's error state: whether a failed file operation ends the
// program or waits for IoResult, the code waiting, and the last DOS error.
#include "platform/dos/dos.h"
#include "platform/dos/inner/runtime.h"
#include "platform/machine/machine.h"

namespace {

struct DosRunTime {
    uint32_t generation = 0; // the machine this state belongs to
    bool checking = true;
    uint16_t ioResult = 0;
    uint16_t lastDosError = 0;
};

DosRunTime runTimeState;

// A new machine is a new program's start: checking on, no error pending.
DosRunTime& RunTime() {
    if (runTimeState.generation != MachineGeneration())
        runTimeState = DosRunTime{.generation = MachineGeneration()};
    return runTimeState;
}

} // namespace

void ReportIoError(uint16_t code) {
    if (RunTime().checking) RunTimeError(code);
    if (RunTime().ioResult == 0) RunTime().ioResult = code;
}

void SetLastDosError(uint16_t code) {
    RunTime().lastDosError = code;
}
uint16_t LastDosError() {
    return RunTime().lastDosError;
}

void SetIoChecking(bool on) {
    RunTime().checking = on;
}
bool IoChecking() {
    return RunTime().checking;
}
uint16_t IoResult() {
    const uint16_t r = RunTime().ioResult;
    RunTime().ioResult = 0;
    return r;
}

UncheckedIo::UncheckedIo() : wasChecking_(IoChecking()), setAside_(IoResult()) {
    SetIoChecking(false);
}

UncheckedIo::~UncheckedIo() {
    // The code set aside came first, and the first code is the one kept.
    if (setAside_ != 0) RunTime().ioResult = setAside_;
    SetIoChecking(wasChecking_);
}

bool UncheckedIo::Failed() {
    return (failed_ = failed_ || IoResult() != 0);
}
