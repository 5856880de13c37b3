#include "platform/dos/dospath.h"

#include <dirent.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/base/keys.h"
#include "platform/dos/dos.h"
#include "platform/machine/machine.h"

namespace {

char UpperAscii(char c) {
    return static_cast<char>(UpperCase(static_cast<uint8_t>(c)));
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
    return true;
}

std::string Join(const std::string& directory, std::string_view name) {
    std::string path = directory;
    if (path.empty() || path.back() != '/') path += '/';
    path += name;
    return path;
}

bool Exists(const std::string& path) {
    struct stat s;
    return lstat(path.c_str(), &s) == 0;
}

// The host name in directory that a DOS name stands for: the name itself
// when it exists as typed, else the first (in byte order) that differs only
// in case. Empty when there is none.
std::string FindIgnoringCase(const std::string& directory, std::string_view name) {
    if (Exists(Join(directory, name))) return std::string(name);
    DIR* d = opendir(directory.c_str());
    if (d == nullptr) return {};
    std::string best;
    while (dirent* entry = readdir(d)) {
        std::string_view candidate = entry->d_name;
        if (SameIgnoringCase(candidate, name) && (best.empty() || candidate < best))
            best = candidate;
    }
    closedir(d);
    return best;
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

std::string Canonical(const std::string& path) {
    char buffer[PATH_MAX];
    if (realpath(path.c_str(), buffer) == nullptr) return path;
    return buffer;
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

std::string UpperCaseAscii(std::string_view text) {
    std::string upper(text);
    for (char& c : upper)
        c = UpperAscii(c);
    return upper;
}

bool IsDosFileName(std::string_view name) {
    static constexpr std::string_view allowed = "!#$%&'()-@^_`{}~";
    const std::size_t dot = name.find('.');
    const std::string_view base = name.substr(0, dot);
    const std::string_view ext =
        dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
    if (base.empty() || base.size() > 8 || ext.size() > 3) return false;
    if (dot != std::string_view::npos && ext.empty()) return false;
    for (std::string_view part : {base, ext})
        for (char c : part) {
            const bool alnum =
                (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
            if (!alnum && allowed.find(c) == std::string_view::npos) return false;
        }
    return true;
}

bool HostPathOf(std::string_view dosPath, std::string& hostPath) {
    // A NUL would end the host name early and name another file.
    if (dosPath.find('\0') != std::string_view::npos) return false;
    char drive = 'C';
    if (dosPath.size() >= 2 && dosPath[1] == ':') {
        drive = dosPath[0];
        dosPath.remove_prefix(2);
    }
    const char* root = DriveRoot(drive);
    if (root == nullptr) return false;

    // Every drive's current directory is its root, so a relative path and
    // one from the root name the same file.
    std::vector<std::string> resolved;
    bool missing = false; // once a component is missing, the rest stay as typed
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
        std::string directory = root;
        for (const std::string& r : resolved)
            directory = Join(directory, r);
        std::string found = missing ? std::string{} : FindIgnoringCase(directory, component);
        if (found.empty()) {
            missing = true;
            found = component;
        }
        resolved.push_back(std::move(found));
    }
    hostPath = root;
    for (const std::string& r : resolved)
        hostPath = Join(hostPath, r);
    return true;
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
    const std::string exe = Canonical(OwnExecutablePath());
    const std::size_t slash = exe.rfind('/');
    if (exe.empty() || slash == std::string::npos || !HaveMachine()) return {};
    const std::string directory = slash == 0 ? "/" : exe.substr(0, slash);
    const std::string name = exe.substr(slash + 1);
    const MachineSettings& s = TheMachine().settings;

    std::string dosPath;
    if (s.diskDir[0] && Canonical(s.diskDir) == directory) {
        dosPath = "A:\\" + UpperCaseAscii(name);
    } else {
        std::vector<std::string> components;
        if (!s.startDir[0] || !ComponentsBelow(Canonical(s.startDir), exe, components)) return {};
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
