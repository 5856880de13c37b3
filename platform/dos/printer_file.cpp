// The printer as a file or a device: appended to, opened without waiting.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/base/write_all.h"
#include "platform/dos/dos.h"
#include "platform/dos/inner/beneath.h"
#include "platform/dos/inner/dospath.h"
#include "platform/dos/inner/printer_backends.h"

namespace {

int printerFile = -1;
// A pipe the port was asked about: its write end stays open for the print
// that follows, so the reader never sees an end between the two.
int askedPipe = -1;

// A setting that begins with '/' is a host path named on purpose (a file, a
// device or a pipe anywhere) and is opened as it is. Any other is a DOS path,
// reached beneath its drive as every file service reaches its files: a link
// is followed only as long as it stays on the drive.
bool IsHostPath(const char* setting) {
    return setting[0] == '/';
}

// Opening never waits: a pipe without a reader is a printer that does not
// answer, and a device that is not ready says so at once.
constexpr int PrinterFlags = O_WRONLY | O_APPEND | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;

bool NamesNothing(int error) {
    return error == ENOENT || error == ELOOP;
}

// The directory on the drive a printer file that is not there is made in,
// or -1.
int DirectoryOnDrive(const DrivePath& path) {
    if (path.relative.empty()) return -1; // the drive's root is no file
    return OpenBeneath(path.root, path.Parent(), O_RDONLY | O_DIRECTORY);
}

// The printer file on its drive, made when it is not there. A name that is
// a link leading off the drive names no file on it, as for every file
// service: the link gives way to a printer file of its own, and what it
// pointed at is never written.
int OpenOnDrive(const DrivePath& path) {
    const int fd = OpenBeneath(path, PrinterFlags | O_CREAT, 0666);
    if (fd >= 0 || !NamesNothing(errno)) return fd;
    const int directory = DirectoryOnDrive(path);
    if (directory < 0) return -1;
    const std::string name = path.Name();
    struct stat s;
    int made = -1;
    if (fstatat(directory, name.c_str(), &s, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(s.st_mode) &&
        unlinkat(directory, name.c_str(), 0) == 0)
        made = openat(directory, name.c_str(), PrinterFlags | O_CREAT | O_EXCL | O_NOFOLLOW, 0666);
    else
        errno = ENOENT;
    const int error = errno;
    close(directory);
    errno = error;
    return made;
}

// A pipe is ready when it has a reader; its write end is kept for the print.
bool AskPipe(int fd) {
    DropAskedPipe();
    askedPipe = fd;
    return askedPipe >= 0;
}

bool HostPathReady(const char* hostPath) {
    struct stat s;
    if (stat(hostPath, &s) == 0) {
        if (S_ISDIR(s.st_mode) || access(hostPath, W_OK) != 0) return false;
        if (!S_ISFIFO(s.st_mode)) return true;
        return AskPipe(open(hostPath, PrinterFlags));
    }
    const std::string path = hostPath;
    const std::size_t slash = path.rfind('/');
    const std::string directory = slash == 0 ? "/" : path.substr(0, slash);
    return errno == ENOENT && access(directory.c_str(), W_OK | X_OK) == 0;
}

// The file can be appended to, or made in a directory of its drive that can
// be written; a pipe has a reader. Asking makes nothing.
bool DrivePathReady(const char* setting) {
    DrivePath path;
    if (!DrivePathOf(setting, path)) return false;
    struct stat s;
    if (LookAt(path, s)) {
        if (S_ISDIR(s.st_mode)) return false;
        const int fd = OpenBeneath(path, PrinterFlags);
        if (S_ISFIFO(s.st_mode)) return AskPipe(fd);
        if (fd >= 0) close(fd);
        return fd >= 0;
    }
    if (!NamesNothing(errno)) return false;
    const int directory = DirectoryOnDrive(path);
    if (directory < 0) return false;
    const bool writable = faccessat(directory, ".", W_OK | X_OK, 0) == 0;
    close(directory);
    return writable;
}

bool PrinterFileReady(const char* setting) {
    return IsHostPath(setting) ? HostPathReady(setting) : DrivePathReady(setting);
}

bool OpenPrinterFile(const char* setting) {
    if (askedPipe >= 0) {
        printerFile = askedPipe;
        askedPipe = -1;
        return true;
    }
    DrivePath path;
    if (IsHostPath(setting))
        printerFile = open(setting, PrinterFlags | O_CREAT, 0666);
    else
        printerFile = DrivePathOf(setting, path) ? OpenOnDrive(path) : -1;
    return printerFile >= 0;
}

// A full pipe or a busy device is waited for, but not for ever.
bool WritePrinterFile(const char* bytes, std::size_t count) {
    return WriteAllToReader(printerFile, bytes, count, PrinterPatienceMs());
}

bool ClosePrinterFile() {
    const bool ok = printerFile < 0 || close(printerFile) == 0 || errno == EINTR;
    printerFile = -1;
    return ok;
}

const PrinterBackend filePrinter{"file", PrinterFileReady, OpenPrinterFile, WritePrinterFile,
                                 ClosePrinterFile};

} // namespace

void DropAskedPipe() {
    if (askedPipe >= 0) close(askedPipe);
    askedPipe = -1;
}

const PrinterBackend& FilePrinter() {
    return filePrinter;
}
