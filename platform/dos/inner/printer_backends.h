// The printer stream's backends, one file each, and what the stream asks of
// them beyond the backend record. Inner to the printer (and its tests).
#pragma once

#include <cstddef>

#include "platform/dos/printer.h"

// How long a printer may take no byte (or a spooler give no answer) before
// it has stopped answering: 30 seconds unless SetPrinterPatience said else.
int PrinterPatienceMs();

// A file or a device (printer_file.cpp): the setting names it, relative to
// C: or as an absolute host path.
const PrinterBackend& FilePrinter();
// The port's question about a named pipe keeps its write end open for the
// print that follows; this lets it go when no print follows.
void DropAskedPipe();

// A parallel printer device of the host (printer_parallel.cpp).
bool IsParallelPrinter(const char* setting);
const PrinterBackend& ParallelPrinter();

// The CUPS spooler (printer_cups.cpp), loaded only when a setting names it
// or "auto" asks it.
bool IsCupsSetting(const char* setting);
const PrinterBackend& CupsPrinter();
// A spooler that did not answer the question of its default destination: a
// printer that does not answer, at once and without asking again.
const PrinterBackend& SilentSpooler();
enum class CupsDefault { Present, Absent, Silent };
// Whether the spooler has a default destination; Absent also when there is
// no spooler or no CUPS library. Answered within a second.
CupsDefault CupsDefaultDestination();
