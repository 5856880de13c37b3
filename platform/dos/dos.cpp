// The DOS run-time's files: text files read line by line and record files,
// with the run-time's two ways of reporting a failure (IoResult with
// checking off, a run-time error with it on).
#include "platform/dos/dos.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/dos/dospath.h"
#include "platform/dos/runtime.h"
#include "platform/machine/machine.h"

namespace {

struct DosRunTime {
    uint32_t generation = 0; // the machine this state belongs to
    bool checking = true;
    uint16_t ioResult = 0;
    uint16_t lastDosError = 0;
};

DosRunTime runTimeState;

// A new machine is a new program's start: checking on, no error pending.
DosRunTime& RunTime() {
    if (runTimeState.generation != MachineGeneration())
        runTimeState = DosRunTime{.generation = MachineGeneration()};
    return runTimeState;
}

// DOS ends a text file at the first Ctrl+Z, as editors of its day wrote them.
constexpr int EndOfFileMark = 0x1A;

uint16_t OpenErrorCode(int error, const std::string& hostPath) {
    switch (error) {
    case ENOENT:
        return MissingPathCode(hostPath);
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
        return DosPathNotFound;
    case EMFILE:
    case ENFILE:
        return DosTooManyOpenFiles;
    default:
        return DosAccessDenied;
    }
}

// DOS keeps a read-only attribute that holds for every user; the host's
// nearest equal is a file nobody may write. Root would be let through by
// the host's own check, DOS would not.
bool IsReadOnlyFile(const struct stat& s) {
    return (s.st_mode & 0222) == 0;
}

// Opens a DOS file on the host with open(2) flags; nullptr after reporting.
HostStream* OpenDosFile(std::string_view name, int flags, const char* mode) {
    std::string hostPath;
    if (name.empty()) {
        ReportIoError(DosFileNotFound);
        return nullptr;
    }
    if (!HostPathOf(name, hostPath)) {
        ReportIoError(DosPathNotFound);
        return nullptr;
    }
    const bool writing = (flags & O_ACCMODE) != O_RDONLY;
    struct stat s;
    if (stat(hostPath.c_str(), &s) == 0) {
        if (S_ISDIR(s.st_mode) || (writing && IsReadOnlyFile(s))) {
            ReportIoError(DosAccessDenied);
            return nullptr;
        }
    }
    const int fd = open(hostPath.c_str(), flags | O_CLOEXEC, 0666);
    if (fd < 0) {
        ReportIoError(OpenErrorCode(errno, hostPath));
        return nullptr;
    }
    std::FILE* stream = fdopen(fd, mode);
    if (stream == nullptr) {
        close(fd);
        ReportIoError(DosTooManyOpenFiles);
    }
    return reinterpret_cast<HostStream*>(stream);
}

// A DOS file is a C stream underneath; programs only ever hold it opaquely.
template <typename File> std::FILE* Io(const File& file) {
    return reinterpret_cast<std::FILE*>(file.stream);
}

int PeekByte(std::FILE* stream) {
    const int c = std::getc(stream);
    if (c != EOF) std::ungetc(c, stream);
    return c;
}

// DOS made a file of at most eight characters and three of extension,
// whatever length of name it was given: VERYLONGNAME.VTL became VERYLONG.VTL.
std::string CutToShortName(std::string_view path) {
    const std::size_t nameStart = NameStart(path);
    const std::string_view name = path.substr(nameStart);
    const std::size_t dot = name.find('.');
    std::string cut(path.substr(0, nameStart));
    cut += name.substr(0, std::min<std::size_t>(dot, 8));
    if (dot != std::string_view::npos) cut += name.substr(dot, 4);
    return cut;
}

} // namespace

void ReportIoError(uint16_t code) {
    if (RunTime().checking) RunTimeError(code);
    if (RunTime().ioResult == 0) RunTime().ioResult = code;
}

void SetLastDosError(uint16_t code) {
    RunTime().lastDosError = code;
}
uint16_t LastDosError() {
    return RunTime().lastDosError;
}

void SetIoChecking(bool on) {
    RunTime().checking = on;
}
bool IoChecking() {
    return RunTime().checking;
}
uint16_t IoResult() {
    const uint16_t r = RunTime().ioResult;
    RunTime().ioResult = 0;
    return r;
}

// --- Text files ------------------------------------------------------------

void OpenTextFile(TextFile& file, std::string_view name) {
    // Opening again must not leak the file opened before.
    if (file.stream != nullptr) CloseTextFile(file);
    file.stream = OpenDosFile(name, O_RDONLY, "rb");
}

String255 ReadTextLine(TextFile& file) {
    String255 line;
    if (file.stream == nullptr) {
        ReportIoError(FileNotOpen);
        return line;
    }
    for (;;) {
        const int c = std::getc(Io(file));
        if (c == EOF) break;
        if (c == EndOfFileMark) {
            std::ungetc(c, Io(file));
            break;
        }
        if (c == '\n') break;
        if (c == '\r') {
            if (PeekByte(Io(file)) == '\n') std::getc(Io(file));
            break;
        }
        line.Append(static_cast<char>(c)); // past 255 the rest of the line is skipped
    }
    if (std::ferror(Io(file))) {
        std::clearerr(Io(file));
        ReportIoError(DiskReadError);
    }
    return line;
}

bool TextFileEnded(TextFile& file) {
    if (file.stream == nullptr) {
        ReportIoError(FileNotOpen);
        return true;
    }
    const int c = PeekByte(Io(file));
    if (std::ferror(Io(file))) {
        std::clearerr(Io(file));
        ReportIoError(DiskReadError);
        return true;
    }
    return c == EOF || c == EndOfFileMark;
}

void CloseTextFile(TextFile& file) {
    if (file.stream == nullptr) {
        ReportIoError(FileNotOpen);
        return;
    }
    std::fclose(Io(file));
    file.stream = nullptr;
}

// --- Record files ----------------------------------------------------------

void OpenRecordFile(RecordFile& file, std::string_view name, uint16_t recordSize,
                    FileAccess access) {
    if (file.stream != nullptr) CloseRecordFile(file);
    file.recordSize = recordSize;
    switch (access) {
    case FileAccess::ReadOnly:
        file.stream = OpenDosFile(name, O_RDONLY, "rb");
        break;
    case FileAccess::WriteOnly:
        file.stream = OpenDosFile(name, O_WRONLY, "wb");
        break;
    case FileAccess::ReadWrite:
        file.stream = OpenDosFile(name, O_RDWR, "r+b");
        break;
    }
}

void CreateRecordFile(RecordFile& file, std::string_view name, uint16_t recordSize) {
    if (file.stream != nullptr) CloseRecordFile(file);
    file.recordSize = recordSize;
    file.stream = OpenDosFile(CutToShortName(name), O_RDWR | O_CREAT | O_TRUNC, "w+b");
}

void ReadRecord(RecordFile& file, void* record) {
    if (file.stream == nullptr) {
        ReportIoError(FileNotOpen);
        return;
    }
    // A switch from writing to reading needs a seek between them.
    std::fseek(Io(file), 0, SEEK_CUR);
    errno = 0;
    const std::size_t got = std::fread(record, 1, file.recordSize, Io(file));
    if (got != file.recordSize) {
        std::clearerr(Io(file));
        ReportIoError(errno == EBADF ? DosAccessDenied : DiskReadError);
    }
}

void WriteRecord(RecordFile& file, const void* record) {
    if (file.stream == nullptr) {
        ReportIoError(FileNotOpen);
        return;
    }
    std::fseek(Io(file), 0, SEEK_CUR);
    // Flushed at once, so a full disk is reported by the write that failed
    // and not later by a close the program may not check.
    const std::size_t put = std::fwrite(record, 1, file.recordSize, Io(file));
    if (put != file.recordSize || std::fflush(Io(file)) != 0) {
        std::clearerr(Io(file));
        ReportIoError(errno == EBADF ? DosAccessDenied : DiskWriteError);
    }
}

void CloseRecordFile(RecordFile& file) {
    if (file.stream == nullptr) {
        ReportIoError(FileNotOpen);
        return;
    }
    std::FILE* stream = Io(file);
    file.stream = nullptr;
    if (std::fclose(stream) != 0) ReportIoError(DiskWriteError);
}

void RenameFile(std::string_view oldName, std::string_view newName) {
    std::string from, to;
    if (oldName.empty() || newName.empty()) return ReportIoError(DosFileNotFound);
    if (!HostPathOf(oldName, from) || !HostPathOf(newName, to))
        return ReportIoError(DosPathNotFound);
    struct stat s;
    if (stat(to.c_str(), &s) == 0 && (S_ISDIR(s.st_mode) || IsReadOnlyFile(s)))
        return ReportIoError(DosAccessDenied);
    if (stat(from.c_str(), &s) == 0 && S_ISDIR(s.st_mode)) return ReportIoError(DosAccessDenied);
    if (std::rename(from.c_str(), to.c_str()) != 0) ReportIoError(OpenErrorCode(errno, from));
}

void EraseFile(std::string_view name) {
    std::string hostPath;
    if (name.empty()) return ReportIoError(DosFileNotFound);
    if (!HostPathOf(name, hostPath)) return ReportIoError(DosPathNotFound);
    struct stat s;
    if (stat(hostPath.c_str(), &s) == 0 && (S_ISDIR(s.st_mode) || IsReadOnlyFile(s)))
        return ReportIoError(DosAccessDenied);
    if (unlink(hostPath.c_str()) != 0) ReportIoError(OpenErrorCode(errno, hostPath));
}

bool FileExists(std::string_view path) {
    if (path.empty()) return false;
    // The test must neither lose nor be spoiled by an error the caller has
    // not read yet, nor end the program.
    const DosRunTime saved = RunTime();
    RunTime().checking = false;
    RunTime().ioResult = 0;
    // Opened for reading only: a disk the user may read but not write still
    // has its files. A file nobody may write is read-only to DOS, and DOS's
    // test opened for writing too, so such a file still counts as missing.
    RecordFile file;
    OpenRecordFile(file, path, 128, FileAccess::ReadOnly);
    bool readOnly = false;
    if (file.stream != nullptr) {
        struct stat s;
        readOnly = fstat(fileno(Io(file)), &s) != 0 || IsReadOnlyFile(s);
        CloseRecordFile(file);
    }
    const bool exists = IoResult() == 0 && !readOnly;
    RunTime().checking = saved.checking;
    RunTime().ioResult = saved.ioResult;
    return exists;
}

uint32_t FreeMemory() {
    // What a DOS of the period and the program itself take from the machine's memory.
    constexpr int64_t DosAndProgramBytes = 131072;
    const int64_t bytes = int64_t{TheMachine().settings.memoryKb} * 1024 - DosAndProgramBytes;
    return bytes > 0 ? static_cast<uint32_t>(bytes) : 0;
}
