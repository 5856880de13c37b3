// Making a DOS file: its bytes go to a hidden file beside the name and take
// the name at the close, once they are whole and on the disk.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/base/pending_files.h"
#include "platform/dos/inner/beneath.h"
#include "platform/dos/inner/disk_sync.h"
#include "platform/dos/inner/file_keeping.h"
#include "platform/dos/inner/host_stream.h"
#include "platform/dos/inner/runtime.h"

namespace {

DiskSync diskSync = fsync;

} // namespace

void SetDiskSync(DiskSync sync) {
    diskSync = sync != nullptr ? sync : fsync;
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
