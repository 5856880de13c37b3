// The printer stream on LPT1, opened on the first byte and written raw.
#include "platform/machine/printer_port.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/dos/dos.h"
#include "platform/dos/runtime.h"
#include "platform/machine/machine.h"

namespace {

int printerFile = -1;

bool PrinterHostPath(const char* setting, std::string& hostPath) {
    if (setting[0] != '/') return HostPathOf(setting, hostPath);
    hostPath = setting;
    return true;
}

// The file can be appended to, or made in a directory that can be written.
bool PrinterFileReady(const char* setting) {
    std::string hostPath;
    if (!PrinterHostPath(setting, hostPath)) return false;
    struct stat s;
    if (stat(hostPath.c_str(), &s) == 0)
        return !S_ISDIR(s.st_mode) && access(hostPath.c_str(), W_OK) == 0;
    const std::size_t slash = hostPath.rfind('/');
    const std::string directory = slash == 0 ? "/" : hostPath.substr(0, slash);
    return errno == ENOENT && access(directory.c_str(), W_OK | X_OK) == 0;
}

bool OpenPrinterFile(const char* setting) {
    std::string hostPath;
    if (!PrinterHostPath(setting, hostPath)) return false;
    printerFile = open(hostPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    return printerFile >= 0;
}

bool WritePrinterFile(const char* bytes, std::size_t count) {
    while (count > 0) {
        const ssize_t n = write(printerFile, bytes, count);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes += n;
        count -= static_cast<std::size_t>(n);
    }
    return true;
}

void ClosePrinterFile() {
    if (printerFile >= 0) close(printerFile);
    printerFile = -1;
}

const PrinterBackend filePrinter{"file", PrinterFileReady, OpenPrinterFile, WritePrinterFile,
                                 ClosePrinterFile};

struct PrinterStream {
    const PrinterBackend* backend = &filePrinter;
    bool open = false;
};

PrinterStream printer;

bool PrinterIsOff() {
    return !HaveMachine() || std::strcmp(TheMachine().settings.printer, "off") == 0 ||
           TheMachine().settings.printer[0] == '\0';
}

void SendToPrinter(const char* bytes, std::size_t count) {
    if (PrinterIsOff()) {
        ReportIoError(DeviceWriteFault);
        return;
    }
    if (!printer.open) {
        if (!printer.backend->open(TheMachine().settings.printer)) {
            ReportIoError(DeviceWriteFault);
            return;
        }
        printer.open = true;
    }
    if (!printer.backend->write(bytes, count)) ReportIoError(DeviceWriteFault);
}

} // namespace

bool PrinterAnswers() {
    if (PrinterIsOff()) return false;
    return printer.open || printer.backend->ready(TheMachine().settings.printer);
}

const PrinterBackend& FilePrinterBackend() {
    return filePrinter;
}

void SetPrinterBackend(const PrinterBackend* backend) {
    ClosePrinter();
    printer.backend = backend != nullptr ? backend : &filePrinter;
}

void PrinterWrite(std::string_view text) {
    if (!text.empty()) SendToPrinter(text.data(), text.size());
}

void PrinterWriteChar(char c) {
    SendToPrinter(&c, 1);
}

void PrinterWriteLine(std::string_view text) {
    std::string line(text);
    line += "\r\n";
    SendToPrinter(line.data(), line.size());
}

void ClosePrinter() {
    if (!printer.open) return;
    printer.open = false;
    printer.backend->close();
}
