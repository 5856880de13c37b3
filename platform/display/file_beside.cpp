#include "platform/display/inner/file_beside.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/base/pending_files.h"

namespace {

constexpr const char* AllTaken = "that name and every one after it are taken";

std::string DirectoryOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The hidden file in target's directory, made with mode less the umask.
bool MakeHidden(FileBeside& file, mode_t mode, std::string& reason) {
    const std::string directory = DirectoryOf(file.target);
    file.directory = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    std::string name;
    if (file.directory >= 0) file.fd = MakePendingFile(file.directory, mode, name);
    if (file.fd < 0) {
        reason = std::strerror(errno);
        DiscardBeside(file);
        return false;
    }
    file.temporary = directory + "/" + name;
    return true;
}

// Gives the hidden file name only where nothing has it: a file or a link
// there, or one coming there meanwhile, is never replaced.
bool TakeName(const FileBeside& file, const std::string& name) {
    const std::string hidden = NameOf(file.temporary);
    if (renameat2(file.directory, hidden.c_str(), file.directory, name.c_str(), RENAME_NOREPLACE) ==
        0)
        return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system that cannot rename so: a second name, which is only
    // made where there is none, and then the hidden one goes.
    if (linkat(file.directory, hidden.c_str(), file.directory, name.c_str(), 0) != 0) return false;
    unlinkat(file.directory, hidden.c_str(), 0);
    return true;
}

} // namespace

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
    if (!MakeHidden(file, 0666, reason)) return false;
    if (file.existed) fchmod(file.fd, named.st_mode & 07777);
    return true;
}

bool OpenNewBeside(const std::string& path,
                   const std::function<std::string(const std::string&)>& nextName, FileBeside& file,
                   std::string& reason) {
    file = FileBeside{};
    // With every name taken now there is no use making the file: a
    // recording would run its whole length for nothing. A name free now is
    // still only tried at the end.
    struct stat named {};
    for (std::string name = path; lstat(name.c_str(), &named) == 0; name = nextName(name))
        if (nextName(name).empty()) {
            reason = AllTaken;
            return false;
        }
    file.target = path;
    file.nextName = nextName;
    return MakeHidden(file, 0666, reason);
}

bool PutInPlace(FileBeside& file, std::string& reason) {
    if (!file.nextName) {
        if (renameat(file.directory, NameOf(file.temporary).c_str(), file.directory,
                     NameOf(file.target).c_str()) != 0) {
            reason = std::strerror(errno);
            DiscardBeside(file);
            return false;
        }
    } else {
        std::string name = file.target;
        while (!TakeName(file, NameOf(name))) {
            if (errno != EEXIST) {
                reason = std::strerror(errno);
                DiscardBeside(file);
                return false;
            }
            name = file.nextName(name);
            if (name.empty()) {
                reason = AllTaken;
                DiscardBeside(file);
                return false;
            }
        }
        file.target = name;
    }
    file.temporary.clear();
    DiscardBeside(file);
    return true;
}

void DiscardBeside(FileBeside& file) {
    if (file.fd >= 0) close(file.fd);
    file.fd = -1;
    if (!file.temporary.empty() && file.directory >= 0)
        unlinkat(file.directory, NameOf(file.temporary).c_str(), 0);
    file.temporary.clear();
    if (file.directory >= 0) close(file.directory);
    file.directory = -1;
}
