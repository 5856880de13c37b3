/*
 * Replaces a file by way of a hidden temporary: OpenBeside creates it with the mode the result
 * needs, then PutInPlace renames it over the target or DiscardBeside removes it.
 */
#include "platform/display/file_beside.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

bool IsDeviceOrPipe(const std::string& path) {
    struct stat named {};
    return stat(path.c_str(), &named) == 0 && !S_ISREG(named.st_mode);
}

bool OpenBeside(const std::string& path, FileBeside& file, std::string& reason) {
    file = FileBeside{};
    struct stat named {};
    file.existed = stat(path.c_str(), &named) == 0;
    file.target = path;
    if (char* real = realpath(path.c_str(), nullptr)) { // a link keeps pointing at the file
        file.target = real;
        std::free(real);
    }
    const std::size_t slash = file.target.rfind('/');
    const std::string directory =
        slash == std::string::npos ? "." : file.target.substr(0, slash + 1);
    const std::string name =
        slash == std::string::npos ? file.target : file.target.substr(slash + 1);
    // Same directory, as rename cannot cross file systems; /tmp/a gives /tmp//.a.XXXXXX, and
    // mkstemp fills in the X's.
    file.temporary = directory + "/." + name + ".XXXXXX";
    file.fd = mkstemp(file.temporary.data());
    if (file.fd < 0) {
        reason = std::strerror(errno);
        file.temporary.clear();
        return false;
    }
    // umask is read only by setting it, so it is put back at once; mask 022 gives a new file 0644.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(file.fd, file.existed ? (named.st_mode & 07777) : (0666 & ~mask));
    return true;
}

bool PutInPlace(FileBeside& file, std::string& reason) {
    if (rename(file.temporary.c_str(), file.target.c_str()) != 0) {
        // Taken before DiscardBeside, whose calls may change errno.
        reason = std::strerror(errno);
        DiscardBeside(file);
        return false;
    }
    // With no name left, a later DiscardBeside unlinks nothing.
    file.temporary.clear();
    return true;
}

void DiscardBeside(FileBeside& file) {
    if (file.fd >= 0) close(file.fd);
    file.fd = -1;
    if (!file.temporary.empty()) unlink(file.temporary.c_str());
    file.temporary.clear();
}
