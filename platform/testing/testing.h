// A machine for in-process tests: headless, unthrottled, and EndProgram
// unwinds to the test instead of ending the test process.
#pragma once

#include <cstdint>
#include <string>

#include "platform/machine/machine.h"

struct ProgramEnded {
    uint8_t code;
};

// A fresh headless machine; adjust settings before it powers on.
void StartTestMachine(void (*adjust)(MachineSettings&) = nullptr);

// The text of count cells from (column, row), 1-based, as characters.
std::string ScreenText(int column, int row, int count);
// The attribute of the cell at (column, row).
uint8_t ScreenAttribute(int column, int row);
// The whole visible text screen, rows joined by newlines, code page 437 bytes.
std::string ScreenDump();
