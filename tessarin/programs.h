// The program table's rows started as child programs on this machine, with
// Tessarin's screen saved around them and the start errors reported.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/base/shortstring.h"

// A message in Tessarin's message box (yellow on red, white frame), the
// path, if any, after the text.
void ShowMessage(std::string_view text, std::string_view path = {});

void FindDiskDirectory();
// row 1 to 5 of the program table.
void StartProgramRow(int16_t row);
void LaunchProgram(const ShortString<8>& name);
