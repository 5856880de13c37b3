// What the DOS service modules share among themselves: the error state of
// the run-time and the spawning of a program on this machine. Programs use
// dos.h only.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>

// DOS and run-time error codes as the programs know them.
constexpr uint16_t DosFileNotFound = 2;
constexpr uint16_t DosPathNotFound = 3;
constexpr uint16_t DosTooManyOpenFiles = 4;
constexpr uint16_t DosAccessDenied = 5;
constexpr uint16_t DosNoMemory = 8;
constexpr uint16_t DosBadEnvironment = 10;
constexpr uint16_t DosBadFormat = 11;
constexpr uint16_t DosNoMoreFiles = 18;
constexpr uint16_t DiskReadError = 100;
constexpr uint16_t DiskWriteError = 101;
constexpr uint16_t FileNotOpen = 103;
constexpr uint16_t DeviceWriteFault = 160;

// A failed file or printer operation: with checking on it ends the program
// with a run-time error; with checking off the code waits for IoResult. The
// first code stays until it is read, so a later close cannot hide it.
void ReportIoError(uint16_t code);
void SetLastDosError(uint16_t code);

// Starts the program file at hostPath on this machine (the machine's
// descriptors inherited, its name in the environment) without waiting for
// it. The arguments are split on blanks, never given to a shell. Returns 0
// and the child's pid, or the DOS code of why it could not start.
uint16_t SpawnOnMachine(const std::string& hostPath, std::string_view arguments, pid_t& pid);
// 0 when hostPath names a file RunProgram can start, else 2, 3 or 11.
uint16_t CheckProgramFile(const std::string& hostPath);
