// The printer as a parallel printer device of the host: the kernel's
// parallel printer driver, whose status request gives the status register,
// so bit 3 means what it means on the PC.
#include <fcntl.h>
#include <linux/lp.h>
#include <linux/major.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>

#include "platform/base/write_all.h"
#include "platform/dos/inner/printer_backends.h"
#include "platform/machine/memory.h"

namespace {

int port = -1;

uint8_t ParallelStatus(const char* setting) {
    // Opened without waiting, the driver does not test the printer first.
    const int fd = open(setting, O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return PrinterStatusOff;
    int status = 0;
    const bool asked = ioctl(fd, LPGETSTATUS, &status) == 0;
    close(fd);
    return asked ? static_cast<uint8_t>(status) : PrinterStatusOff;
}

bool ParallelReady(const char* setting) {
    return (ParallelStatus(setting) & 0x08) != 0;
}

bool OpenParallel(const char* setting) {
    port = open(setting, O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (port < 0) return false;
    // The driver paces the writes itself; a printer error (no paper,
    // offline) fails the write instead of being retried for ever.
    fcntl(port, F_SETFL, fcntl(port, F_GETFL) & ~O_NONBLOCK);
    ioctl(port, LPABORT, 1);
    return true;
}

bool WriteParallel(const char* bytes, std::size_t count) {
    return WriteAll(port, bytes, count);
}

bool CloseParallel() {
    const bool ok = port < 0 || close(port) == 0 || errno == EINTR;
    port = -1;
    return ok;
}

const PrinterBackend parallelPrinter{"parallel",    ParallelReady, OpenParallel,
                                     WriteParallel, CloseParallel, ParallelStatus};

} // namespace

bool IsParallelPrinter(const char* setting) {
    struct stat s;
    return setting[0] == '/' && stat(setting, &s) == 0 && S_ISCHR(s.st_mode) &&
           major(s.st_rdev) == LP_MAJOR;
}

const PrinterBackend& ParallelPrinter() {
    return parallelPrinter;
}
