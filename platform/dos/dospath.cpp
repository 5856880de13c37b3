#include "platform/dos/dospath.h"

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

#include "platform/base/codepage437.h"
#include "platform/base/keys.h"
#include "platform/dos/dos.h"
#include "platform/dos/kernel_beneath.h"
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

std::string JoinRelative(const std::string& directory, std::string_view name) {
    return directory.empty() ? std::string(name) : directory + "/" + std::string(name);
}

// A descriptor closed on every way out.
class Descriptor {
  public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() { Reset(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return fd_; }
    int Release() { return std::exchange(fd_, -1); }
    void Reset(int fd = -1) {
        if (fd_ >= 0) close(fd_);
        fd_ = fd;
    }

  private:
    int fd_;
};

// --- Beneath a drive's directory ------------------------------------------

std::string Canonical(const std::string& path) {
    char buffer[PATH_MAX];
    if (realpath(path.c_str(), buffer) == nullptr) return path;
    return buffer;
}

std::atomic<bool> walkBeneath{false};

std::deque<std::string> ComponentsOf(std::string_view path) {
    std::deque<std::string> components;
    while (!path.empty()) {
        const std::size_t slash = path.find('/');
        components.emplace_back(path.substr(0, slash));
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return components;
}

// The same resolution by hand, one component at a time, never letting the
// kernel follow a link itself: each directory is held open once reached,
// so a component swapped for a link meanwhile fails instead of leading out.
// An absolute link still leads onto the drive when it names a place under
// the drive's own directory: it goes on from the root, by what follows.
int WalkBeneath(int rootFd, const std::string& root, std::string_view relative, int flags,
                mode_t mode) {
    constexpr int MostLinks = 40; // as the kernel allows
    std::vector<int> directories{fcntl(rootFd, F_DUPFD_CLOEXEC, 0)};
    if (directories.back() < 0) return -1;
    auto fail = [&](int error) {
        for (int fd : directories)
            close(fd);
        errno = error;
        return -1;
    };
    std::deque<std::string> pending = ComponentsOf(relative);
    int links = 0;
    std::string canonicalRoot; // found when an absolute link asks for it
    while (!pending.empty()) {
        const std::string name = pending.front();
        pending.pop_front();
        if (name.empty() || name == ".") continue;
        if (name == "..") {
            if (directories.size() == 1) return fail(EXDEV);
            close(directories.back());
            directories.pop_back();
            continue;
        }
        const bool last = std::none_of(pending.begin(), pending.end(),
                                       [](const std::string& c) { return !c.empty() && c != "."; });
        struct stat s;
        if (fstatat(directories.back(), name.c_str(), &s, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISLNK(s.st_mode)) {
            if (last && (flags & O_NOFOLLOW) && !(flags & O_PATH)) return fail(ELOOP);
            if (last && (flags & O_CREAT) && (flags & O_EXCL)) return fail(EEXIST);
            if (!(last && (flags & O_PATH) && (flags & O_NOFOLLOW))) {
                if (++links > MostLinks) return fail(ELOOP);
                char target[PATH_MAX];
                const ssize_t n =
                    readlinkat(directories.back(), name.c_str(), target, sizeof target - 1);
                if (n <= 0) return fail(n == 0 ? ENOENT : errno);
                std::string_view through(target, static_cast<std::size_t>(n));
                if (through[0] == '/') {
                    if (canonicalRoot.empty()) canonicalRoot = Canonical(root);
                    // The rest of the link below the drive's directory, named
                    // as the settings name it or as it really is.
                    auto below = [&through](std::string_view directory) {
                        while (!directory.empty() && directory.back() == '/')
                            directory.remove_suffix(1);
                        if (through.substr(0, directory.size()) != directory) return false;
                        if (through.size() > directory.size() && through[directory.size()] != '/')
                            return false;
                        through.remove_prefix(directory.size());
                        return true;
                    };
                    if (!below(canonicalRoot) && !below(root)) return fail(EXDEV);
                    while (directories.size() > 1) {
                        close(directories.back());
                        directories.pop_back();
                    }
                }
                std::deque<std::string> components = ComponentsOf(through);
                pending.insert(pending.begin(), components.begin(), components.end());
                continue;
            }
        }
        if (last) {
            const int fd =
                openat(directories.back(), name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode);
            const int error = errno;
            for (int d : directories)
                close(d);
            errno = error;
            return fd;
        }
        const int next =
            openat(directories.back(), name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0) return fail(errno);
        directories.push_back(next);
    }
    // Nothing, or only "." and ".." were left: the directory reached itself.
    const int fd = openat(directories.back(), ".", (flags & ~(O_CREAT | O_EXCL)) | O_CLOEXEC);
    const int error = errno;
    for (int d : directories)
        close(d);
    errno = error;
    return fd;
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

// A blank at either end of a name or an extension is the padding of its
// directory entry, no part of the name.
std::string_view TrimBlanks(std::string_view part) {
    while (!part.empty() && part.front() == ' ')
        part.remove_prefix(1);
    while (!part.empty() && part.back() == ' ')
        part.remove_suffix(1);
    return part;
}

// The name DOS made of a typed one: upper case, at most eight characters,
// then at most three of extension after the first dot (a second dot ends
// it), so MY.SET.VTL is MY.SET and VERYLONGNAME.VTL is VERYLONG.VTL; the
// blanks around each part are dropped. Empty for a name DOS could not
// make: no name before the dot, or a character that is no name's.
std::string DosMadeName(std::string_view typed) {
    const std::size_t dot = typed.find('.');
    for (char c : typed)
        if (c != '.' && !IsDosNameCharacter(c)) return {};
    const std::string_view base = TrimBlanks(TrimBlanks(typed.substr(0, dot)).substr(0, 8));
    if (base.empty()) return {};
    std::string made = UpperCaseAscii(base);
    if (dot != std::string_view::npos) {
        std::string_view ext = typed.substr(dot + 1);
        ext = TrimBlanks(TrimBlanks(ext.substr(0, ext.find('.'))).substr(0, 3));
        if (!ext.empty()) made += "." + UpperCaseAscii(ext);
    }
    return made;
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

void ResolveBeneathByWalking(bool walk) {
    walkBeneath = walk;
}

int OpenBeneath(const std::string& root, std::string_view relative, int flags, mode_t mode) {
    Descriptor rootFd(open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (rootFd.Get() < 0) return -1;
    // Asked once whether the kernel resolves beneath a directory: a kernel
    // without openat2, or a filter in front of it, may refuse it with any
    // error, and then every path is walked by hand.
    static const bool kernelHasIt = [&] {
        const int probe = KernelOpenBeneath(rootFd.Get(), ".", O_PATH | O_DIRECTORY, 0);
        if (probe >= 0) close(probe);
        return probe >= 0;
    }();
    const std::string path = relative.empty() ? std::string(".") : std::string(relative);
    int fd = -1;
    if (kernelHasIt && !walkBeneath) {
        fd = KernelOpenBeneath(rootFd.Get(), path.c_str(), flags, mode);
        // The kernel refuses every absolute link; the walk takes those that
        // lead back onto the drive.
        if (fd < 0 && errno == EXDEV) fd = WalkBeneath(rootFd.Get(), root, path, flags, mode);
    } else {
        fd = WalkBeneath(rootFd.Get(), root, path, flags, mode);
    }
    // A path that leads out of the drive names nothing on it.
    if (fd < 0 && errno == EXDEV) errno = ENOENT;
    return fd;
}

int OpenBeneath(const DrivePath& path, int flags, mode_t mode) {
    return OpenBeneath(path.root, path.relative, flags, mode);
}

bool LookAt(const DrivePath& path, struct stat& s) {
    const int fd = OpenBeneath(path, O_PATH);
    if (fd < 0) return false;
    const bool looked = fstat(fd, &s) == 0;
    const int error = errno;
    close(fd);
    errno = error;
    return looked;
}

std::string UpperCaseAscii(std::string_view text) {
    std::string upper(text);
    for (char& c : upper)
        c = UpperAscii(c);
    return upper;
}

bool IsDosNameCharacter(char c) {
    static constexpr std::string_view allowed = " !#$%&'()-@^_`{}~";
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x80 || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
           (c >= '0' && c <= '9') || allowed.find(c) != std::string_view::npos;
}

bool IsDosFileName(std::string_view name) {
    const std::size_t dot = name.find('.');
    const std::string_view base = name.substr(0, dot);
    const std::string_view ext =
        dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
    if (base.empty() || base.size() > 8 || ext.size() > 3) return false;
    if (dot != std::string_view::npos && ext.empty()) return false;
    for (std::string_view part : {base, ext}) {
        if (TrimBlanks(part).size() != part.size()) return false;
        if (!std::all_of(part.begin(), part.end(), IsDosNameCharacter)) return false;
    }
    return true;
}

std::string HostNameOfDosName(std::string_view dosName) {
    std::string host;
    for (char c : dosName) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80)
            host += c;
        else
            AppendUtf8(host, UnicodeOfCp437(byte));
    }
    return host;
}

bool DosNameOfHostName(std::string_view hostName, std::string& dosName) {
    std::u32string characters;
    if (!DecodeUtf8(hostName, characters)) {
        dosName = hostName;
        return true;
    }
    dosName.clear();
    for (char32_t u : characters) {
        const int byte = u < 0x80 ? static_cast<int>(u) : Cp437OfUnicode(u);
        if (u >= 0x80 && byte < 0x80) return false;
        dosName += static_cast<char>(byte);
    }
    return true;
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
