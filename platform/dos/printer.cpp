// The printer stream on LPT1, opened on the first byte and written raw, and
// the backends behind it: a file or device, a parallel printer device of
// the host, and the CUPS spooler.
#include "platform/dos/printer.h"

#include <cups/cups.h>
#include <fcntl.h>
#include <linux/lp.h>
#include <linux/major.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/base/codepage437.h"
#include "platform/dos/dos.h"
#include "platform/dos/runtime.h"
#include "platform/machine/machine.h"

namespace {

// A reader that goes away makes a write to a pipe raise SIGPIPE, which
// would end the program; for the printer it is a failed write and no more.
// The signal is held back while a backend works and, when the write raised
// it, taken out again before it could be delivered.
class SigpipeHeld {
  public:
    SigpipeHeld() {
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        sigset_t pending;
        sigpending(&pending);
        alreadyPending_ = sigismember(&pending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &pipe, &saved_);
    }
    ~SigpipeHeld() {
        if (!alreadyPending_) {
            sigset_t pipe;
            sigemptyset(&pipe);
            sigaddset(&pipe, SIGPIPE);
            const timespec now{0, 0};
            while (sigtimedwait(&pipe, nullptr, &now) == SIGPIPE) {
            }
        }
        pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
    }
    SigpipeHeld(const SigpipeHeld&) = delete;
    SigpipeHeld& operator=(const SigpipeHeld&) = delete;

  private:
    sigset_t saved_;
    bool alreadyPending_ = false;
};

// --- A file or device --------------------------------------------------

// A printer that takes no byte for this long has stopped answering.
constexpr int PrinterPatienceMs = 30000;

int printerFile = -1;
// A pipe the port was asked about: its write end stays open for the print
// that follows, so the reader never sees an end between the two.
int askedPipe = -1;

bool PrinterHostPath(const char* setting, std::string& hostPath) {
    if (setting[0] != '/') return HostPathOf(setting, hostPath);
    hostPath = setting;
    return true;
}

void DropAskedPipe() {
    if (askedPipe >= 0) close(askedPipe);
    askedPipe = -1;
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

bool WriteAll(int fd, const char* bytes, std::size_t count) {
    while (count > 0) {
        const ssize_t n = write(fd, bytes, count);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) {
            // A full pipe or a busy device: wait, but not for ever.
            pollfd ready{fd, POLLOUT, 0};
            int waited;
            while ((waited = poll(&ready, 1, PrinterPatienceMs)) < 0 && errno == EINTR) {
            }
            if (waited <= 0 || (ready.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) return false;
            continue;
        }
        if (n <= 0) return false;
        bytes += n;
        count -= static_cast<std::size_t>(n);
    }
    return true;
}

bool WritePrinterFile(const char* bytes, std::size_t count) {
    return WriteAll(printerFile, bytes, count);
}

bool ClosePrinterFile() {
    const bool ok = printerFile < 0 || close(printerFile) == 0 || errno == EINTR;
    printerFile = -1;
    return ok;
}

const PrinterBackend filePrinter{"file", PrinterFileReady, OpenPrinterFile, WritePrinterFile,
                                 ClosePrinterFile};

// --- A parallel printer device of the host ------------------------------

// The kernel's parallel printer driver: the status register comes from its
// status request, so bit 3 means what it means on the PC.
bool IsParallelPrinter(const char* setting) {
    struct stat s;
    return setting[0] == '/' && stat(setting, &s) == 0 && S_ISCHR(s.st_mode) &&
           major(s.st_rdev) == LP_MAJOR;
}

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
    printerFile = open(setting, O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (printerFile < 0) return false;
    // The driver paces the writes itself; a printer error (no paper,
    // offline) fails the write instead of being retried for ever.
    fcntl(printerFile, F_SETFL, fcntl(printerFile, F_GETFL) & ~O_NONBLOCK);
    ioctl(printerFile, LPABORT, 1);
    return true;
}

const PrinterBackend parallelPrinter{"parallel",       ParallelReady,    OpenParallel,
                                     WritePrinterFile, ClosePrinterFile, ParallelStatus};

// --- The CUPS spooler ---------------------------------------------------

bool IsCupsSetting(const char* setting) {
    return std::strcmp(setting, "cups") == 0 || std::strncmp(setting, "cups:", 5) == 0;
}

// The spooler the environment names now (CUPS_SERVER and the client
// files), read afresh for every machine.
void FreshCupsServer() {
    static uint32_t readFor = 0;
    if (readFor == MachineGeneration()) return;
    readFor = MachineGeneration();
    cupsSetServer(nullptr);
}

// The destination the setting names: the default one, or cups:NAME.
cups_dest_t* CupsDestination(const char* setting) {
    FreshCupsServer();
    const char* name = setting[4] == ':' ? setting + 5 : nullptr;
    if (name != nullptr && *name == '\0') return nullptr;
    return cupsGetNamedDest(CUPS_HTTP_DEFAULT, name, nullptr);
}

std::string OptionOf(const cups_dest_t* dest, const char* option) {
    const char* value = cupsGetOption(option, dest->num_options, dest->options);
    return value != nullptr ? value : "";
}

bool CupsDestinationReady(const cups_dest_t* dest) {
    return OptionOf(dest, "printer-is-accepting-jobs") != "false" &&
           OptionOf(dest, "printer-state") != std::to_string(IPP_PSTATE_STOPPED);
}

struct CupsJob {
    std::string destination;
    int id = 0;
    bool raw = false;
};
CupsJob cupsJob;

bool CupsReady(const char* setting) {
    SigpipeHeld held;
    cups_dest_t* dest = CupsDestination(setting);
    if (dest == nullptr) return false;
    const bool ready = CupsDestinationReady(dest);
    cupsFreeDests(1, dest);
    return ready;
}

bool OpenCups(const char* setting) {
    SigpipeHeld held;
    cups_dest_t* dest = CupsDestination(setting);
    if (dest == nullptr) return false;
    cupsJob = CupsJob{dest->name, 0, false};
    // A queue without a driver passes the bytes on as they are: it gets the
    // programs' own, code page 437 and all. Any other gets plain text.
    cupsJob.raw = OptionOf(dest, "printer-make-and-model") == "Local Raw Printer";
    const bool ready = CupsDestinationReady(dest);
    cupsFreeDests(1, dest);
    if (!ready) return false;
    cupsJob.id = cupsCreateJob(CUPS_HTTP_DEFAULT, cupsJob.destination.c_str(), "LPT1", 0, nullptr);
    if (cupsJob.id <= 0) return false;
    if (cupsStartDocument(CUPS_HTTP_DEFAULT, cupsJob.destination.c_str(), cupsJob.id, "LPT1",
                          cupsJob.raw ? CUPS_FORMAT_RAW : CUPS_FORMAT_TEXT,
                          1) != HTTP_STATUS_CONTINUE) {
        cupsCancelJob2(CUPS_HTTP_DEFAULT, cupsJob.destination.c_str(), cupsJob.id, 0);
        cupsJob.id = 0;
        return false;
    }
    return true;
}

bool WriteCups(const char* bytes, std::size_t count) {
    SigpipeHeld held;
    if (cupsJob.id <= 0) return false;
    if (cupsJob.raw)
        return cupsWriteRequestData(CUPS_HTTP_DEFAULT, bytes, count) == HTTP_STATUS_CONTINUE;
    const std::string text = PrintableUtf8(std::string_view(bytes, count));
    return cupsWriteRequestData(CUPS_HTTP_DEFAULT, text.data(), text.size()) ==
           HTTP_STATUS_CONTINUE;
}

bool CloseCups() {
    SigpipeHeld held;
    if (cupsJob.id <= 0) return false;
    const ipp_status_t status = cupsFinishDocument(CUPS_HTTP_DEFAULT, cupsJob.destination.c_str());
    cupsJob.id = 0;
    return status <= IPP_STATUS_OK_EVENTS_COMPLETE;
}

const PrinterBackend cupsPrinter{"cups", CupsReady, OpenCups, WriteCups, CloseCups};

// Whether CUPS has a default destination, asked once per machine: the
// answer decides where "auto" prints.
bool CupsHasDefault() {
    static uint32_t askedFor = 0;
    static bool hasDefault = false;
    if (askedFor != MachineGeneration()) {
        askedFor = MachineGeneration();
        SigpipeHeld held;
        FreshCupsServer();
        cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, nullptr, nullptr);
        hasDefault = dest != nullptr;
        if (dest != nullptr) cupsFreeDests(1, dest);
    }
    return hasDefault;
}

// --- The stream ---------------------------------------------------------

struct Choice {
    const PrinterBackend* backend;
    const char* setting;
};

struct PrinterStream {
    const PrinterBackend* override = nullptr;
    Choice opened{nullptr, nullptr};
    bool open = false;
};

PrinterStream printer;

bool PrinterIsOff() {
    return !HaveMachine() || std::strcmp(TheMachine().settings.printer, "off") == 0 ||
           TheMachine().settings.printer[0] == '\0';
}

Choice ChoosePrinter() {
    const char* setting = TheMachine().settings.printer;
    if (printer.override != nullptr) return {printer.override, setting};
    if (std::strcmp(setting, "auto") == 0)
        return CupsHasDefault() ? Choice{&cupsPrinter, "cups"} : Choice{&filePrinter, "LPT1.PRN"};
    if (IsCupsSetting(setting)) return {&cupsPrinter, setting};
    if (IsParallelPrinter(setting)) return {&parallelPrinter, setting};
    return {&filePrinter, setting};
}

void SendToPrinter(const char* bytes, std::size_t count) {
    if (PrinterIsOff()) {
        ReportIoError(DeviceWriteFault);
        return;
    }
    SigpipeHeld held;
    if (!printer.open) {
        const Choice choice = ChoosePrinter();
        if (!choice.backend->open(choice.setting)) {
            ReportIoError(DeviceWriteFault);
            return;
        }
        printer.opened = choice;
        printer.open = true;
    }
    if (!printer.opened.backend->write(bytes, count)) ReportIoError(DeviceWriteFault);
}

} // namespace

std::string PrintableUtf8(std::string_view cp437) {
    std::string text;
    text.reserve(cp437.size());
    for (const char c : cp437) {
        const uint8_t byte = static_cast<uint8_t>(c);
        if (byte < 0x20 || byte == 0x7F)
            text += c;
        else
            AppendUtf8(text, UnicodeOfCp437(byte));
    }
    return text;
}

uint8_t PrinterPortStatus() {
    if (!HaveMachine()) return PrinterStatusOff;
    const Machine& m = TheMachine();
    if (m.printerStatus != PrinterStatusReady || PrinterIsOff()) return PrinterStatusOff;
    if (printer.open) return PrinterStatusReady;
    SigpipeHeld held;
    const Choice choice = ChoosePrinter();
    if (choice.backend->status != nullptr) return choice.backend->status(choice.setting);
    return choice.backend->ready(choice.setting) ? PrinterStatusReady : PrinterStatusOff;
}

const PrinterBackend& FilePrinterBackend() {
    return filePrinter;
}

void SetPrinterBackend(const PrinterBackend* backend) {
    // The printer that goes is closed without a word: its failure is no
    // longer anyone's to hear.
    DropAskedPipe();
    if (printer.open) {
        printer.open = false;
        SigpipeHeld held;
        printer.opened.backend->close();
    }
    printer.override = backend;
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
    DropAskedPipe();
    if (!printer.open) return;
    printer.open = false;
    SigpipeHeld held;
    if (!printer.opened.backend->close()) ReportIoError(DeviceWriteFault);
}
