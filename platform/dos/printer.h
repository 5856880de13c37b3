// Where the printer stream's bytes go. The machine's printer setting names
// the printer on LPT1 and so its backend:
//   "cups"        the CUPS spooler's default destination
//   "cups:NAME"   the CUPS destination NAME
//   "auto"        CUPS when it has a default destination, else the file LPT1.PRN;
//                 a spooler that does not answer is a printer that does not
//   a parallel printer device of the host (/dev/lp0 and the like)
//   any other name: a file (relative to C:, or an absolute host path) or device
//   "off" or empty: a printer switched off
// A backend takes the raw bytes the programs send; no program knows which.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

struct PrinterBackend {
    const char* name;
    // Whether the printer the setting names could take a job now, asked
    // without printing anything (and without creating a file).
    bool (*ready)(const char* setting);
    // Opens the printer the setting names; false when it cannot print.
    bool (*open)(const char* setting);
    // All of the bytes or false.
    bool (*write)(const char* bytes, std::size_t count);
    // Ends what was opened (a spooler's job); false when that failed.
    bool (*close)();
    // The status register as the printer itself reports it, for a backend
    // that has one (a parallel port); nullptr: ready or off.
    uint8_t (*status)(const char* setting) = nullptr;
};

// Puts a backend in place of the one the setting chooses, for every later
// opening; nullptr goes back to the setting's choice.
void SetPrinterBackend(const PrinterBackend* backend);
// How long a printer may take no byte, or a spooler give no answer to a
// job, before the print fails as a printer that stopped answering: 30
// seconds, or the milliseconds given (0 goes back to 30 seconds).
void SetPrinterPatience(int milliseconds);
// What the first parallel port's status register reads: bit 3 set when the
// printer reports no error.
uint8_t PrinterPortStatus();

// Code page 437 text as a spooler's text/plain wants it: UTF-8, with the
// control characters (CR, LF, form feed...) kept as they are.
std::string PrintableUtf8(std::string_view cp437);
