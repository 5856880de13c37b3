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
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/base/pending_files.h"
#include "platform/dos/disk_sync.h"
#include "platform/dos/dospath.h"
#include "platform/dos/file_keeping.h"
#include "platform/dos/runtime.h"
#include "platform/machine/machine.h"

// A DOS file is a C stream underneath; programs only ever hold it opaquely.
struct HostStream {
    std::FILE* file = nullptr;
    // A file being made: the directory it lies in, its hidden name until
    // the close and the name it gets then, and whether a write failed (it
    // then never takes the name).
    int directory = -1;
    std::string pendingName;
    std::string finalName;
    DrivePath path;
    bool failed = false;
};

namespace {

struct DosRunTime {
    uint32_t generation = 0; // the machine this state belongs to
    bool checking = true;
    uint16_t ioResult = 0;
    uint16_t lastDosError = 0;
};

DosRunTime runTimeState;

DiskSync diskSync = fsync;

// A new machine is a new program's start: checking on, no error pending.
DosRunTime& RunTime() {
    if (runTimeState.generation != MachineGeneration())
        runTimeState = DosRunTime{.generation = MachineGeneration()};
    return runTimeState;
}

// DOS ends a text file at the first Ctrl+Z, as editors of its day wrote them.
constexpr int EndOfFileMark = 0x1A;

uint16_t OpenErrorCode(int error, const DrivePath& path) {
    switch (error) {
    case ENOENT:
        return MissingPathCode(path);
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

// The DOS code that keeps a file service off an entry that is there, or 0
// for a regular file it may use. Only regular files are files: a pipe or a
// device found by a DOS name is a file that is not there.
uint16_t RefusalOf(const struct stat& s, bool writing) {
    if (S_ISDIR(s.st_mode)) return DosAccessDenied;
    if (!S_ISREG(s.st_mode)) return DosFileNotFound;
    if (writing && IsReadOnlyFile(s)) return DosAccessDenied;
    return 0;
}

// The place a file service's DOS name stands for, or false after reporting
// why there is none.
bool DrivePathOrReport(std::string_view name, DrivePath& path) {
    if (name.empty()) {
        ReportIoError(DosFileNotFound);
        return false;
    }
    if (!DrivePathOf(name, path)) {
        ReportIoError(DosPathNotFound);
        return false;
    }
    return true;
}

HostStream* NewStream(int fd, const char* mode) {
    std::FILE* file = fdopen(fd, mode);
    if (file == nullptr) {
        close(fd);
        ReportIoError(DosTooManyOpenFiles);
        return nullptr;
    }
    HostStream* stream = new HostStream;
    stream->file = file;
    return stream;
}

// Opens an existing DOS file on the host with open(2) flags; nullptr after
// reporting.
HostStream* OpenDosFile(std::string_view name, int flags, const char* mode) {
    DrivePath path;
    if (!DrivePathOrReport(name, path)) return nullptr;
    const bool writing = (flags & O_ACCMODE) != O_RDONLY;
    // A file saved again is renamed over its name, so the name may hold
    // another file by the time it is opened than when it was looked at:
    // that is the file the name holds now, looked at and opened again. A
    // name that keeps changing is taken as it is at the last opening.
    constexpr int Attempts = 8;
    for (int attempt = 1;; ++attempt) {
        // Looked at before it is opened: opening a pipe may wait for ever,
        // and opening a device may act on it.
        struct stat before;
        if (!LookAt(path, before)) {
            ReportIoError(OpenErrorCode(errno, path));
            return nullptr;
        }
        if (const uint16_t refused = RefusalOf(before, writing)) {
            ReportIoError(refused);
            return nullptr;
        }
        const int fd = OpenBeneath(path, flags | O_NONBLOCK | O_NOCTTY);
        if (fd < 0) {
            ReportIoError(OpenErrorCode(errno, path));
            return nullptr;
        }
        struct stat opened;
        if (fstat(fd, &opened) != 0) {
            close(fd);
            ReportIoError(DosFileNotFound);
            return nullptr;
        }
        const bool looked = opened.st_dev == before.st_dev && opened.st_ino == before.st_ino;
        if (looked || attempt == Attempts) {
            if (const uint16_t refused = RefusalOf(opened, writing)) {
                close(fd);
                ReportIoError(refused);
                return nullptr;
            }
            fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
            return NewStream(fd, mode);
        }
        close(fd);
    }
}

// Makes a DOS file anew. Its bytes go to a hidden file of their own beside
// it, made exclusively, and take the name only at the close, once they are
// whole and on the disk: a reader of the name finds the old file or the
// new one, never a part, and a file the name held is lost only when its
// successor is complete. Of two programs making one name, the last close
// wins and each file stays whole.
HostStream* CreateDosFile(std::string_view name) {
    DrivePath path;
    if (!DrivePathOrReport(name, path)) return nullptr;
    if (path.relative.empty()) {
        ReportIoError(DosAccessDenied); // the drive's root is a directory
        return nullptr;
    }
    const int directory = OpenBeneath(path.root, path.Parent(), O_RDONLY | O_DIRECTORY);
    if (directory < 0) {
        ReportIoError(errno == EACCES ? DosAccessDenied : DosPathNotFound);
        return nullptr;
    }
    // A link that leads off the drive names nothing there: it is replaced
    // as a file that is not there would be made, and what it points at is
    // never touched.
    struct stat old;
    const bool replacing = LookAt(path, old);
    if (replacing) {
        if (const uint16_t refused = RefusalOf(old, true)) {
            close(directory);
            ReportIoError(refused == DosFileNotFound ? DosAccessDenied : refused);
            return nullptr;
        }
    }
    std::string pending;
    const int fd = MakePendingFile(directory, 0666, pending);
    if (fd < 0) {
        const int error = errno;
        close(directory);
        ReportIoError(error == EMFILE || error == ENFILE ? DosTooManyOpenFiles : DosAccessDenied);
        return nullptr;
    }
    // The new file keeps who may read the old one.
    if (replacing) fchmod(fd, old.st_mode & 0777);
    HostStream* stream = NewStream(fd, "w+b");
    if (stream == nullptr) {
        unlinkat(directory, pending.c_str(), 0);
        close(directory);
        return nullptr;
    }
    stream->directory = directory;
    stream->pendingName = pending;
    stream->finalName = path.Name();
    stream->path = path;
    return stream;
}

// Closes a host stream; a file being made takes its name now. The DOS
// code of a failure, or 0.
uint16_t CloseStream(HostStream* stream) {
    uint16_t code = 0;
    if (stream->directory < 0) {
        if (std::fclose(stream->file) != 0) code = DiskWriteError;
    } else {
        const int directory = stream->directory;
        const char* pending = stream->pendingName.c_str();
        bool whole = !stream->failed && std::fflush(stream->file) == 0 &&
                     diskSync(fileno(stream->file)) == 0;
        whole = std::fclose(stream->file) == 0 && whole;
        if (!whole) {
            code = DiskWriteError;
        } else {
            // The name may have been given to a directory or made read-only
            // since the file was created.
            struct stat now;
            if (LookAt(stream->path, now) && RefusalOf(now, true) != 0)
                code = DosAccessDenied;
            else if (renameat(directory, pending, directory, stream->finalName.c_str()) != 0)
                code = errno == ENOSPC || errno == EIO ? DiskWriteError : DosAccessDenied;
            else {
                fsync(directory); // the new name on the disk, as the bytes are
                if (!KeepClosedFile(stream->path.Host())) code = DiskWriteError;
            }
        }
        if (code != 0) unlinkat(directory, pending, 0);
        close(directory);
    }
    delete stream;
    return code;
}

template <typename File> std::FILE* Io(const File& file) {
    return file.stream->file;
}

int PeekByte(std::FILE* stream) {
    const int c = std::getc(stream);
    if (c != EOF) std::ungetc(c, stream);
    return c;
}

// Skips the rest of a line that is longer than a line can hold, up to its
// end, without reading what a page never shows byte by byte: the file is
// scanned in blocks, and the holes of a sparse file (nothing but zero
// bytes, so no line end) are stepped over unread.
//
// The scan reads beneath the stream, which keeps its own idea of where the
// descriptor stands: asking for the holes moves the descriptor, so it is put
// back where the stream left it before the stream is moved on, by a seek
// of its own, to the line's end. Otherwise the stream's next read would
// start wherever the scan stopped, before the long line as often as not,
// and the file would be read again from there.
void SkipRestOfLine(std::FILE* stream) {
    const off_t start = ftello(stream);
    const int fd = fileno(stream);
    if (start < 0) return;
    const off_t streamLeft = lseek(fd, 0, SEEK_CUR);
    if (streamLeft < 0) return;
    static constexpr std::size_t BlockBytes = 1 << 16;
    std::vector<char> block(BlockBytes);
    off_t at = start;
    for (;;) {
        const off_t data = lseek(fd, at, SEEK_DATA);
        // A file system that keeps no map of holes refuses the question:
        // everything is read there.
        if (data < 0 && errno != EINVAL) {
            if (errno == ENXIO) at = lseek(fd, 0, SEEK_END); // only a hole is left
            break;
        }
        if (data >= 0) at = data;
        const ssize_t n = pread(fd, block.data(), block.size(), at);
        if (n <= 0) break;
        const char* begin = block.data();
        const char* end = begin + n;
        const char* stop = std::find_if(begin, end, [](char c) {
            return c == '\n' || c == '\r' || c == static_cast<char>(EndOfFileMark);
        });
        at += stop - begin;
        if (stop != end) break;
    }
    lseek(fd, streamLeft, SEEK_SET);
    if (at > start) fseeko(stream, at, SEEK_SET);
}

} // namespace

void ReportIoError(uint16_t code) {
    if (RunTime().checking) RunTimeError(code);
    if (RunTime().ioResult == 0) RunTime().ioResult = code;
}

void SetDiskSync(DiskSync sync) {
    diskSync = sync != nullptr ? sync : fsync;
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
        line.Append(static_cast<char>(c));
        if (line.Length() == String255::capacity) SkipRestOfLine(Io(file));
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
    HostStream* stream = file.stream;
    file.stream = nullptr;
    CloseStream(stream);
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
    file.stream = CreateDosFile(name);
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
        file.stream->failed = true;
        ReportIoError(errno == EBADF ? DosAccessDenied : DiskWriteError);
    }
}

void CloseRecordFile(RecordFile& file) {
    if (file.stream == nullptr) {
        ReportIoError(FileNotOpen);
        return;
    }
    HostStream* stream = file.stream;
    file.stream = nullptr;
    if (const uint16_t code = CloseStream(stream)) ReportIoError(code);
}

void RenameFile(std::string_view oldName, std::string_view newName) {
    if (oldName.empty() || newName.empty()) return ReportIoError(DosFileNotFound);
    DrivePath from, to;
    if (!DrivePathOf(oldName, from) || !DrivePathOf(newName, to))
        return ReportIoError(DosPathNotFound);
    struct stat s;
    if (!LookAt(from, s)) return ReportIoError(OpenErrorCode(errno, from));
    if (from.relative.empty() || to.relative.empty() || S_ISDIR(s.st_mode))
        return ReportIoError(DosAccessDenied);
    if (!S_ISREG(s.st_mode)) return ReportIoError(DosFileNotFound);
    if (LookAt(to, s) && RefusalOf(s, true) != 0) return ReportIoError(DosAccessDenied);
    const int fromDirectory = OpenBeneath(from.root, from.Parent(), O_PATH | O_DIRECTORY);
    const int toDirectory = OpenBeneath(to.root, to.Parent(), O_PATH | O_DIRECTORY);
    if (fromDirectory < 0 || toDirectory < 0) {
        ReportIoError(DosPathNotFound);
    } else if (renameat(fromDirectory, from.Name().c_str(), toDirectory, to.Name().c_str()) != 0) {
        ReportIoError(errno == EXDEV ? DosAccessDenied : OpenErrorCode(errno, from));
    }
    if (fromDirectory >= 0) close(fromDirectory);
    if (toDirectory >= 0) close(toDirectory);
}

void EraseFile(std::string_view name) {
    DrivePath path;
    if (!DrivePathOrReport(name, path)) return;
    // The name goes, never what a link of that name points at.
    struct stat s;
    if (!LookAt(path, s)) return ReportIoError(OpenErrorCode(errno, path));
    if (path.relative.empty()) return ReportIoError(DosAccessDenied);
    if (const uint16_t refused = RefusalOf(s, true)) return ReportIoError(refused);
    const int directory = OpenBeneath(path.root, path.Parent(), O_PATH | O_DIRECTORY);
    if (directory < 0) return ReportIoError(DosPathNotFound);
    if (unlinkat(directory, path.Name().c_str(), 0) != 0) ReportIoError(OpenErrorCode(errno, path));
    close(directory);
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
