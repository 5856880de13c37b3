// The printer as a file or a device: appended to, opened without waiting.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/base/write_all.h"
#include "platform/dos/dos.h"
#include "platform/dos/printer_backends.h"

namespace {

int printerFile = -1;
// A pipe the port was asked about: its write end stays open for the print
// that follows, so the reader never sees an end between the two.
int askedPipe = -1;

bool PrinterHostPath(const char* setting, std::string& hostPath) {
    if (setting[0] != '/') return HostPathOf(setting, hostPath);
    hostPath = setting;
    return true;
}

// Opening never waits: a pipe without a reader is a printer that does not
// answer, and a device that is not ready says so at once.
int OpenWithoutWaiting(const std::string& hostPath) {
    return open(hostPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NONBLOCK, 0666);
}

// The file can be appended to, or made in a directory that can be written;
// a pipe has a reader.
bool PrinterFileReady(const char* setting) {
    std::string hostPath;
    if (!PrinterHostPath(setting, hostPath)) return false;
    struct stat s;
    if (stat(hostPath.c_str(), &s) == 0) {
        if (S_ISDIR(s.st_mode) || access(hostPath.c_str(), W_OK) != 0) return false;
        if (!S_ISFIFO(s.st_mode)) return true;
        DropAskedPipe();
        askedPipe = OpenWithoutWaiting(hostPath);
        return askedPipe >= 0;
    }
    const std::size_t slash = hostPath.rfind('/');
    const std::string directory = slash == 0 ? "/" : hostPath.substr(0, slash);
    return errno == ENOENT && access(directory.c_str(), W_OK | X_OK) == 0;
}

bool OpenPrinterFile(const char* setting) {
    if (askedPipe >= 0) {
        printerFile = askedPipe;
        askedPipe = -1;
        return true;
    }
    std::string hostPath;
    if (!PrinterHostPath(setting, hostPath)) return false;
    printerFile = OpenWithoutWaiting(hostPath);
    return printerFile >= 0;
}

// A full pipe or a busy device is waited for, but not for ever.
bool WritePrinterFile(const char* bytes, std::size_t count) {
    return WriteAll(printerFile, bytes, count, PrinterPatienceMs());
}

bool ClosePrinterFile() {
    const bool ok = printerFile < 0 || close(printerFile) == 0 || errno == EINTR;
    printerFile = -1;
    return ok;
}

const PrinterBackend filePrinter{"file", PrinterFileReady, OpenPrinterFile, WritePrinterFile,
                                 ClosePrinterFile};

} // namespace

void DropAskedPipe() {
    if (askedPipe >= 0) close(askedPipe);
    askedPipe = -1;
}

const PrinterBackend& FilePrinter() {
    return filePrinter;
}
