// Opening an existing DOS file on the host, and the rules every file
// service shares for what the host says about an entry.
#include "platform/dos/inner/host_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dos/inner/beneath.h"
#include "platform/dos/inner/runtime.h"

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

bool IsReadOnlyFile(const struct stat& s) {
    return (s.st_mode & 0222) == 0;
}

uint16_t RefusalOf(const struct stat& s, bool writing) {
    if (S_ISDIR(s.st_mode)) return DosAccessDenied;
    if (!S_ISREG(s.st_mode)) return DosFileNotFound;
    if (writing && IsReadOnlyFile(s)) return DosAccessDenied;
    return 0;
}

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
