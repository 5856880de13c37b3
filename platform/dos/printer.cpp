// The printer stream on LPT1, opened on the first byte and written raw, and
// the port's status: the stream chooses a backend by the printer setting
// (printer_backends.h) and reports what fails as the DOS printer did.
#include "platform/dos/printer.h"

#include <signal.h>
#include <time.h>

#include <cstring>
#include <string>

#include "platform/base/codepage437.h"
#include "platform/dos/dos.h"
#include "platform/dos/inner/printer_backends.h"
#include "platform/dos/inner/program_end.h"
#include "platform/dos/inner/runtime.h"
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

constexpr int StandardPatienceMs = 30000;

struct Choice {
    const PrinterBackend* backend;
    const char* setting;
};

struct PrinterStream {
    const PrinterBackend* override = nullptr;
    Choice opened{nullptr, nullptr};
    bool open = false;
    int patienceMs = StandardPatienceMs;
};

PrinterStream printer;

bool PrinterIsOff() {
    return !HaveMachine() || std::strcmp(TheMachine().settings.printer, "off") == 0 ||
           TheMachine().settings.printer[0] == '\0';
}

Choice ChoosePrinter() {
    const char* setting = TheMachine().settings.printer;
    if (printer.override != nullptr) return {printer.override, setting};
    if (std::strcmp(setting, "auto") == 0) {
        // A spooler that does not answer is a printer that does not; only
        // where there is no spooler to ask does the document go to a file.
        switch (CupsDefaultDestination()) {
        case CupsDefault::Present:
            return {&CupsPrinter(), "cups"};
        case CupsDefault::Silent:
            return {&SilentSpooler(), "cups"};
        case CupsDefault::Absent:
            return {&FilePrinter(), "LPT1.PRN"};
        }
    }
    if (IsCupsSetting(setting)) return {&CupsPrinter(), setting};
    if (IsParallelPrinter(setting)) return {&ParallelPrinter(), setting};
    return {&FilePrinter(), setting};
}

void SendToPrinter(const char* bytes, std::size_t count) {
    if (PrinterIsOff()) {
        ReportIoError(DeviceWriteFault);
        return;
    }
    SigpipeHeld held;
    if (!printer.open) {
        CloseAtProgramEnd(ClosePrinter);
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

int PrinterPatienceMs() {
    return printer.patienceMs;
}

void SetPrinterPatience(int milliseconds) {
    printer.patienceMs = milliseconds > 0 ? milliseconds : StandardPatienceMs;
}

uint8_t PrinterPortStatus() {
    if (!HaveMachine()) return PrinterStatusOff;
    const Machine& m = TheMachine();
    if (m.printerStatus != PrinterStatusReady || PrinterIsOff()) return PrinterStatusOff;
    if (printer.open) return PrinterStatusReady;
    // A named pipe asked about stays open for the print that follows, and
    // goes with the printer at the end.
    CloseAtProgramEnd(ClosePrinter);
    SigpipeHeld held;
    const Choice choice = ChoosePrinter();
    if (choice.backend->status != nullptr) return choice.backend->status(choice.setting);
    return choice.backend->ready(choice.setting) ? PrinterStatusReady : PrinterStatusOff;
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
