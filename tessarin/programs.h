// The program table's rows started as child programs on this machine, with
// Tessarin's screen saved around them and the start errors reported.
#pragma once

#include <cstdint>

#include "platform/base/shortstring.h"

void FindDiskDirectory();
// row 1 to 5 of the program table.
void StartProgramRow(int16_t row);
void LaunchProgram(const ShortString<8>& name);
