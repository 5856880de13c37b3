// Where the printer stream's bytes go. The machine's printer setting names
// the printer on LPT1; a backend takes the raw bytes the programs send.
// The file backend writes them to a file or device, appended; other
// backends (a print spooler) plug in here without the programs knowing.
#pragma once

#include <cstddef>

struct PrinterBackend {
    const char* name;
    // Whether the printer the setting names could be opened now, asked
    // without opening it (so nothing is created by asking).
    bool (*ready)(const char* setting);
    // Opens the printer the setting names; false when it cannot print.
    bool (*open)(const char* setting);
    // All of the bytes or false.
    bool (*write)(const char* bytes, std::size_t count);
    void (*close)();
};

// The backend that writes to a file (a name relative to C: or an absolute
// host path) or to a device.
const PrinterBackend& FilePrinterBackend();
// Chooses the backend for the next opening; nullptr gives the file backend.
void SetPrinterBackend(const PrinterBackend* backend);
// True when the printer is switched on and could take bytes now; the
// port's status register says so.
bool PrinterAnswers();
