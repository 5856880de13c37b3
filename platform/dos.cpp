/*
 * Holds the I/O checking flag and result code in process-wide variables, and derives free memory
 * as the configured kilobytes less 128 KB, never below zero.
 */
#include "dos.h"

#include "machine.h"

namespace {
bool checking = true;
uint16_t ioResult = 0;
} // namespace

void SetIoChecking(bool on) { checking = on; }
bool IoChecking() { return checking; }
uint16_t IoResult() {
    const uint16_t r = ioResult;
    ioResult = 0;
    return r;
}
void ClosePrinter() {}
uint32_t FreeMemory() {
    const int64_t bytes = int64_t{TheMachine().settings.memoryKb} * 1024 - 131072;
    return bytes > 0 ? static_cast<uint32_t>(bytes) : 0;
}
