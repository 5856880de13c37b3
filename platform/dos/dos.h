// DOS services: files, directory search, paths, child programs, the printer,
// program end and free memory. Programs see DOS paths (drive letters,
// backslashes, 8.3 names); the platform maps them onto the host: A: is the
// disk directory, C: (the current drive) the directory the outermost program
// was started in, lookups are case-insensitive and '/' works as well as '\'.
// Only regular files are files, and only on their drive: a pipe, a device,
// or a link that leads off the drive is a file that is not there.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/shortstring.h"

// --- Error codes ---------------------------------------------------------
// What IoResult, LastDosError and a run-time error report.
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

// --- Error checking --------------------------------------------------------
// With checking off, a failed file operation leaves its DOS code for IoResult;
// with checking on (the default) it ends the program with a run-time error.
void SetIoChecking(bool on);
bool IoChecking();
// The code of the last failed file operation (0 = success), cleared by reading.
uint16_t IoResult();
// Checking off for a scope whose file and printer work reports its own
// failures, read with IoResult or Failed. A code still unread when the
// scope began is no part of its work: it is set aside and waits for
// IoResult again once the scope ends, checking as it was before.
class UncheckedIo {
  public:
    UncheckedIo();
    ~UncheckedIo();
    UncheckedIo(const UncheckedIo&) = delete;
    UncheckedIo& operator=(const UncheckedIo&) = delete;
    // Whether an operation of this scope has failed, now or before: reads
    // IoResult, and once true stays true.
    bool Failed();

  private:
    bool wasChecking_;
    uint16_t setAside_;
    bool failed_ = false;
};

// --- Text files ------------------------------------------------------------
// The host's open file behind a DOS file; only the DOS services look inside.
struct HostStream;

struct TextFile {
    HostStream* stream = nullptr;
};
void OpenTextFile(TextFile& file, std::string_view name); // for reading
String255 ReadTextLine(TextFile& file);                   // up to CR LF (or LF), longer lines cut
bool TextFileEnded(TextFile& file);
void CloseTextFile(TextFile& file);

// --- Record files ----------------------------------------------------------
enum class FileAccess : uint8_t { ReadOnly, WriteOnly, ReadWrite };
struct RecordFile {
    HostStream* stream = nullptr;
    uint16_t recordSize = 128;
};
// Opens an existing file; ReadWrite (the default) fails on a read-only file.
void OpenRecordFile(RecordFile& file, std::string_view name, uint16_t recordSize,
                    FileAccess access = FileAccess::ReadWrite);
// Creates the file (emptied when it exists), named as DOS made the name.
// Until its close the old file, if any, stays under the name: the new one
// takes it at the close, once it is whole, and not at all after a failed
// write.
void CreateRecordFile(RecordFile& file, std::string_view name, uint16_t recordSize);
void ReadRecord(RecordFile& file, void* record); // a short read is error 100
void WriteRecord(RecordFile& file, const void* record);
void CloseRecordFile(RecordFile& file);

// Gives a closed file a new name, with IoResult reporting as for the other
// file operations. A file already holding the new name is replaced in one
// step, unless it is read-only or a directory (access denied), so a reader
// finds the old file or the new one and never neither.
void RenameFile(std::string_view oldName, std::string_view newName);
// Deletes a closed file.
void EraseFile(std::string_view name);

// True exactly when the path is not empty and the file opens as a 128-byte
// record file for reading and writing and closes again, all with checking off.
bool FileExists(std::string_view path);

// --- Directory search ------------------------------------------------------
constexpr uint8_t AttributeReadOnly = 0x01;
constexpr uint8_t AttributeHidden = 0x02;
constexpr uint8_t AttributeSystem = 0x04;
constexpr uint8_t AttributeVolume = 0x08;
constexpr uint8_t AttributeDirectory = 0x10;
constexpr uint8_t AttributeArchive = 0x20;
constexpr uint8_t AttributeAnyFile = 0x3F;

struct SearchRecord {
    ShortString<12> name; // the DOS name found, upper case
    uint8_t attribute = 0;
    uint32_t size = 0;
    std::vector<std::string> pending; // names still to offer, the next one last
    std::vector<uint8_t> pendingAttributes;
    std::vector<uint32_t> pendingSizes;
};
// LastDosError: 0 found, DosNoMoreFiles, DosPathNotFound.
void StartFileSearch(std::string_view pattern, uint8_t attributes, SearchRecord& record);
void ContinueFileSearch(SearchRecord& record);
uint16_t LastDosError();

// --- Paths -----------------------------------------------------------------
String255 OwnProgramPath(); // e.g. A:\TESSARIN.EXE
// dir keeps its trailing backslash; ext keeps its dot.
void SplitPath(std::string_view path, ShortString<67>& dir, ShortString<8>& name,
               ShortString<4>& ext);
// The host path a DOS path names (never cut); false when it cannot name one
// (a drive the machine does not have).
bool HostPathOf(std::string_view dosPath, std::string& hostPath);

// --- The command line --------------------------------------------------------
// The words the program was started with after its own name, as DOS split
// its command tail: 0 when it was started bare.
int ProgramArgumentCount();
// Word n, counted from 1; empty beyond the last.
std::string ProgramArgument(int n);

// --- Child programs --------------------------------------------------------
// Runs the program to its end on this machine. LastDosError: 0 started,
// DosFileNotFound, DosNoMemory, DosBadEnvironment or DosBadFormat.
void RunProgram(std::string_view path, std::string_view arguments);
// Low byte the child's exit code, high byte how it ended (0 normal, 1 Ctrl+Break,
// 2 it crashed).
uint16_t ChildExitCode();

// The conventional memory a program file needs to be loaded, carried in the
// file itself (DOS read it from the program's header). RunProgram gives
// DosNoMemory and starts nothing when the need is more than FreeMemory
// leaves. A program states it once, at file scope in its main:
//   PROGRAM_MEMORY_NEED(96);   // kilobytes
struct ProgramMemoryNeed {
    char mark[8];
    uint32_t kilobytes;
};
#ifdef __EMSCRIPTEN__
// In the page every program file is linked into one module, its main renamed
// (VortleProgramFile); its need is then asked of VortleProgramFileMemoryNeed.
#define VPC_JOIN_NAMES(a, b) a##b
#define VPC_NAME_AFTER(a, b) VPC_JOIN_NAMES(a, b)
#define PROGRAM_MEMORY_NEED(kilobytes)                                                             \
    uint32_t VPC_NAME_AFTER(main, MemoryNeed)() {                                                  \
        return kilobytes;                                                                          \
    }
#else
#define PROGRAM_MEMORY_NEED(kilobytes)                                                             \
    [[gnu::used,                                                                                   \
      gnu::section(".vpc_memory_need")]] constexpr ProgramMemoryNeed programMemoryNeed {           \
        {'V', 'P', 'C', 'M', 'E', 'M', 'K', 'B'}, kilobytes                                        \
    }
#endif

// --- The printer on LPT1 ---------------------------------------------------
// Raw text to the first parallel port, as the machine's printer setting says.
// Runs with checking on: a printer that cannot be written ends the program
// with a run-time error.
void PrinterWrite(std::string_view text);
void PrinterWriteChar(char c);
void PrinterWriteLine(std::string_view text = {}); // the text, then CR LF
void ClosePrinter();

// --- Program end -----------------------------------------------------------
// Ends the program with an exit code a parent reads (through ChildExitCode).
[[noreturn]] void EndProgram(uint8_t code);
// Ends the program with a run-time error report on the screen; the exit code is the error.
[[noreturn]] void RunTimeError(uint16_t code);
// Tests install a handler that unwinds instead of ending the process; it must not return.
using EndProgramHandler = void (*)(uint8_t code);
void SetEndProgramHandler(EndProgramHandler handler);

// --- Memory ----------------------------------------------------------------
uint32_t FreeMemory(); // free heap bytes as the machine's memory setting grants
