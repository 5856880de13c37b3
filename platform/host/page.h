// The start of the page: every program of the disk linked into one module,
// one machine, the canvas front end. The URL's settings reach LoadSettings
// as the VPC_ variables they mirror (the page's script sets them).
#pragma once

#include <span>

#include "platform/dos/linked_programs.h"

// Runs the program VPC_PROGRAM names (a file of drive A:, TESSARIN.EXE when
// unset) to its end. A bad setting is one line on the page; the program's
// end goes to the page's Module.vpcEnded(name, code, broken). Returns the
// exit code.
int RunPage(std::span<const LinkedProgram> programs);
