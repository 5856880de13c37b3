// The virtual PC's settings, read from VPC_... environment variables.
#pragma once

#include <string>

#include "platform/machine/machine.h"

// Reads VPC_DISPLAY, VPC_SPEED, VPC_SEED, VPC_ADAPTER, VPC_MEMORY,
// VPC_PRINTER and VPC_DISK, and checks the front ends' own VPC_TERMINAL_GRAPHICS,
// VPC_TERMINAL_COLOURS, VPC_SCALE and VPC_VSYNC. On a bad value returns false with a message
// that names the variable and the values it takes.
bool LoadSettings(MachineSettings& settings, std::string& error);

// The host directory the running executable lies in.
std::string ExecutableDirectory();
