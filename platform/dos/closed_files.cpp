// What the file services do to a closed file: a new name, or none.
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dos/dos.h"
#include "platform/dos/inner/beneath.h"
#include "platform/dos/inner/descriptor.h"
#include "platform/dos/inner/file_keeping.h"
#include "platform/dos/inner/host_stream.h"
#include "platform/dos/inner/runtime.h"

// No name on the disk changes until both have passed every check. Each report also returns,
// because ReportIoError comes back when checking is off.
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
    // From here s describes the target, so the source's checks must come first. A missing target
    // is fine, and a writable regular file there is replaced by the rename.
    if (LookAt(to, s) && RefusalOf(s, true) != 0) return ReportIoError(DosAccessDenied);
    const Descriptor fromDirectory(OpenBeneath(from.root, from.Parent(), O_PATH | O_DIRECTORY));
    const Descriptor toDirectory(OpenBeneath(to.root, to.Parent(), O_PATH | O_DIRECTORY));
    if (fromDirectory.Get() < 0 || toDirectory.Get() < 0) return ReportIoError(DosPathNotFound);
    // EXDEV, from names on two file systems, is reported as access denied; the file is not copied
    // instead.
    if (renameat(fromDirectory.Get(), from.Name().c_str(), toDirectory.Get(), to.Name().c_str()) !=
        0)
        ReportIoError(errno == EXDEV ? DosAccessDenied : OpenErrorCode(errno, from));
    else if (!KeepRenamedFile(from.Host(), to.Host()))
        ReportIoError(DosAccessDenied);
}

void EraseFile(std::string_view name) {
    DrivePath path;
    if (!DrivePathOrReport(name, path)) return;
    // The name goes, never what a link of that name points at.
    struct stat s;
    if (!LookAt(path, s)) return ReportIoError(OpenErrorCode(errno, path));
    if (path.relative.empty()) return ReportIoError(DosAccessDenied);
    // The host's unlink goes by the directory's permissions, not the file's, so a read-only file
    // has to be refused here: mode 0444 & 0222 is 0, which gives DosAccessDenied.
    if (const uint16_t refused = RefusalOf(s, true)) return ReportIoError(refused);
    const Descriptor directory(OpenBeneath(path.root, path.Parent(), O_PATH | O_DIRECTORY));
    if (directory.Get() < 0) return ReportIoError(DosPathNotFound);
    // KeepErasedFile runs only once the name is gone, so a failure there is reported although the
    // file is already erased.
    if (unlinkat(directory.Get(), path.Name().c_str(), 0) != 0)
        ReportIoError(OpenErrorCode(errno, path));
    else if (!KeepErasedFile(path.Host()))
        ReportIoError(DosAccessDenied);
}
