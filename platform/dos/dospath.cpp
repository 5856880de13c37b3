// DOS paths onto the host: drives, names looked up without regard to case,
// and the program's own path.
#include "platform/dos/inner/dospath.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <deque>
#include <utility>
#include <vector>

#include "platform/base/ignoring_case.h"
#include "platform/dos/dos.h"
#include "platform/dos/host_hooks.h"
#include "platform/dos/inner/beneath.h"
#include "platform/dos/inner/descriptor.h"
#include "platform/dos/inner/dos_names.h"
#include "platform/machine/machine.h"

namespace {

std::string Join(const std::string& directory, std::string_view name) {
    std::string path = directory;
    if (path.empty() || path.back() != '/') path += '/';
    path += name;
    return path;
}

std::string JoinRelative(const std::string& directory, std::string_view name) {
    return directory.empty() ? std::string(name) : directory + "/" + std::string(name);
}

// --- The names on a drive --------------------------------------------------

// The host name in a directory of the drive that a DOS name stands for: the
// name itself when it exists as typed, else the first (in byte order) that
// differs only in case. Empty when there is none.
std::string FindIgnoringCase(const std::string& root, const std::string& directory,
                             std::string_view name) {
    Descriptor dir(OpenBeneath(root, directory, O_RDONLY | O_DIRECTORY));
    if (dir.Get() < 0) return {};
    struct stat s;
    if (fstatat(dir.Get(), std::string(name).c_str(), &s, AT_SYMLINK_NOFOLLOW) == 0)
        return std::string(name);
    DIR* d = fdopendir(dir.Get());
    if (d == nullptr) return {};
    dir.Release();
    std::string best;
    while (dirent* entry = readdir(d)) {
        std::string_view candidate = entry->d_name;
        if (SameIgnoringCase(candidate, name) && (best.empty() || candidate < best))
            best = candidate;
    }
    closedir(d);
    return best;
}

bool HasHighByte(std::string_view name) {
    return std::any_of(name.begin(), name.end(),
                       [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

// The host name in a directory of the drive that a DOS name stands for:
// its host form, or the code page bytes as they are, the form names of
// letters beyond ASCII were once written in.
std::string FindDosName(const std::string& root, const std::string& directory,
                        std::string_view dosName) {
    std::string found = FindIgnoringCase(root, directory, HostNameOfDosName(dosName));
    if (found.empty() && HasHighByte(dosName)) found = FindIgnoringCase(root, directory, dosName);
    return found;
}

// The host directory of a DOS drive letter, or nullptr for a drive the
// machine does not have.
const char* DriveRoot(char letter) {
    if (!HaveMachine()) return nullptr;
    const MachineSettings& s = TheMachine().settings;
    switch (UpperAscii(letter)) {
    case 'A':
        return s.diskDir[0] ? s.diskDir : nullptr;
    case 'C':
        return s.startDir[0] ? s.startDir : nullptr;
    default:
        return nullptr;
    }
}

// The components of an absolute host path below a root, or false when the
// path does not lie under it.
bool ComponentsBelow(const std::string& root, const std::string& path,
                     std::vector<std::string>& components) {
    std::string prefix = root;
    if (prefix.empty() || prefix.back() != '/') prefix += '/';
    if (path.compare(0, prefix.size(), prefix) != 0) return false;
    components.clear();
    std::string_view rest = std::string_view(path).substr(prefix.size());
    while (!rest.empty()) {
        const std::size_t slash = rest.find('/');
        components.emplace_back(rest.substr(0, slash));
        if (slash == std::string_view::npos) break;
        rest.remove_prefix(slash + 1);
    }
    return !components.empty();
}

} // namespace

std::string CanonicalHostPath(const std::string& path) {
    char buffer[PATH_MAX];
    if (realpath(path.c_str(), buffer) == nullptr) return path;
    return buffer;
}

std::string DrivePath::Host() const {
    return relative.empty() ? root : Join(root, relative);
}

std::string DrivePath::Parent() const {
    const std::size_t slash = relative.rfind('/');
    return slash == std::string::npos ? std::string{} : relative.substr(0, slash);
}

std::string DrivePath::Name() const {
    const std::size_t slash = relative.rfind('/');
    return slash == std::string::npos ? relative : relative.substr(slash + 1);
}

bool DrivePathOf(std::string_view dosPath, DrivePath& path) {
    // A NUL would end the host name early and name another file.
    if (dosPath.find('\0') != std::string_view::npos) return false;
    char drive = 'C';
    if (dosPath.size() >= 2 && dosPath[1] == ':') {
        drive = dosPath[0];
        dosPath.remove_prefix(2);
    }
    const char* root = DriveRoot(drive);
    if (root == nullptr) return false;
    path.root = root;

    // Every drive's current directory is its root, so a relative path and
    // one from the root name the same file.
    std::vector<std::string> resolved;
    bool missing = false; // below a missing component nothing exists either
    while (!dosPath.empty()) {
        std::size_t end = 0;
        while (end < dosPath.size() && !IsSeparator(dosPath[end]))
            ++end;
        const std::string_view component = dosPath.substr(0, end);
        dosPath.remove_prefix(end < dosPath.size() ? end + 1 : end);
        if (component.empty() || component == ".") continue;
        if (component == "..") {
            if (!resolved.empty()) resolved.pop_back();
            missing = false;
            continue;
        }
        std::string directory;
        for (const std::string& r : resolved)
            directory = JoinRelative(directory, r);
        // A host name of any length is found as it is; a name that is not
        // there is the one DOS would have made, looked up and created the
        // same way by every file service.
        std::string found = missing ? std::string{} : FindDosName(root, directory, component);
        if (found.empty()) {
            const std::string made = DosMadeName(component);
            if (made.empty()) return false;
            if (!missing && !SameIgnoringCase(made, component))
                found = FindDosName(root, directory, made);
            if (found.empty()) {
                missing = true;
                found = HostNameOfDosName(made);
            }
        }
        resolved.push_back(std::move(found));
    }
    path.relative.clear();
    for (const std::string& r : resolved)
        path.relative = JoinRelative(path.relative, r);
    return true;
}

bool HostPathOf(std::string_view dosPath, std::string& hostPath) {
    DrivePath path;
    if (!DrivePathOf(dosPath, path)) return false;
    hostPath = path.Host();
    return true;
}

uint16_t MissingPathCode(const DrivePath& path) {
    Descriptor parent(OpenBeneath(path.root, path.Parent(), O_PATH | O_DIRECTORY));
    return parent.Get() >= 0 ? 2 : 3;
}

uint16_t MissingPathCode(const std::string& hostPath) {
    std::string directory = hostPath;
    while (directory.size() > 1 && directory.back() == '/')
        directory.pop_back();
    const std::size_t slash = directory.rfind('/');
    directory = slash == std::string::npos ? "." : slash == 0 ? "/" : directory.substr(0, slash);
    struct stat s;
    return (stat(directory.c_str(), &s) == 0 && S_ISDIR(s.st_mode)) ? 2 : 3;
}

std::string OwnExecutablePath() {
    char buffer[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return {};
    return std::string(buffer, static_cast<std::size_t>(n));
}

String255 OwnProgramPath() {
    const std::string exe = CanonicalHostPath(OwnExecutablePath());
    const std::size_t slash = exe.rfind('/');
    if (exe.empty() || slash == std::string::npos || !HaveMachine()) return {};
    const std::string directory = slash == 0 ? "/" : exe.substr(0, slash);
    const std::string name = exe.substr(slash + 1);
    const MachineSettings& s = TheMachine().settings;

    std::string dosPath;
    if (s.diskDir[0] && CanonicalHostPath(s.diskDir) == directory) {
        dosPath = "A:\\" + UpperCaseAscii(name);
    } else {
        std::vector<std::string> components;
        if (!s.startDir[0] || !ComponentsBelow(CanonicalHostPath(s.startDir), exe, components))
            return {};
        dosPath = "C:";
        for (const std::string& c : components) {
            // A backslash inside a host name would split it into two DOS names.
            if (c.find('\\') != std::string::npos) return {};
            dosPath += '\\';
            dosPath += UpperCaseAscii(c);
        }
        // The directory must reach the program whole; a cut one names another place.
        if (dosPath.size() - UpperCaseAscii(name).size() > ShortString<67>::capacity) return {};
    }
    if (dosPath.size() > String255::capacity) return {};
    return String255(dosPath);
}

void SplitPath(std::string_view path, ShortString<67>& dir, ShortString<8>& name,
               ShortString<4>& ext) {
    const std::size_t nameStart = NameStart(path);
    std::string directory(path.substr(0, nameStart));
    std::replace(directory.begin(), directory.end(), '/', '\\');
    // No cut of a longer directory names the same place, and a DOS
    // directory never was longer: such a path has no parts at all.
    if (directory.size() > ShortString<67>::capacity) {
        dir = {};
        name = {};
        ext = {};
        return;
    }
    const std::string_view file = path.substr(nameStart);
    const std::size_t dot = file.rfind('.');
    dir = directory;
    name = file.substr(0, dot);
    ext = dot == std::string_view::npos ? std::string_view{} : file.substr(dot);
}
