// DOS record files: records of one size read and written in place, and
// whether a file is there to open.
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

#include "platform/dos/dos.h"
#include "platform/dos/inner/host_stream.h"
#include "platform/dos/inner/runtime.h"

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

bool FileExists(std::string_view path) {
    if (path.empty()) return false;
    // The test must neither lose nor be spoiled by an error the caller has
    // not read yet, nor end the program.
    UncheckedIo io;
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
    return !io.Failed() && !readOnly;
}
