// The safe resolver: a DOS path's host names opened beneath its drive's
// directory, never by a link that leads off the drive.
#include "platform/dos/inner/beneath.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "platform/dos/inner/descriptor.h"
#include "platform/dos/inner/dospath.h"
#include "platform/dos/inner/kernel_beneath.h"

namespace {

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
    // The directories reached so far, the root first; each is let go as
    // the walk climbs out of it or ends.
    std::vector<Descriptor> directories;
    directories.emplace_back(fcntl(rootFd, F_DUPFD_CLOEXEC, 0));
    if (directories.back().Get() < 0) return -1;
    auto fail = [](int error) {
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
            directories.pop_back();
            continue;
        }
        const bool last = std::none_of(pending.begin(), pending.end(),
                                       [](const std::string& c) { return !c.empty() && c != "."; });
        struct stat s;
        if (fstatat(directories.back().Get(), name.c_str(), &s, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISLNK(s.st_mode)) {
            if (last && (flags & O_NOFOLLOW) && !(flags & O_PATH)) return fail(ELOOP);
            if (last && (flags & O_CREAT) && (flags & O_EXCL)) return fail(EEXIST);
            if (!(last && (flags & O_PATH) && (flags & O_NOFOLLOW))) {
                if (++links > MostLinks) return fail(ELOOP);
                char target[PATH_MAX];
                const ssize_t n =
                    readlinkat(directories.back().Get(), name.c_str(), target, sizeof target - 1);
                if (n <= 0) return fail(n == 0 ? ENOENT : errno);
                std::string_view through(target, static_cast<std::size_t>(n));
                if (through[0] == '/') {
                    if (canonicalRoot.empty()) canonicalRoot = CanonicalHostPath(root);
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
                    directories.resize(1);
                }
                std::deque<std::string> components = ComponentsOf(through);
                pending.insert(pending.begin(), components.begin(), components.end());
                continue;
            }
        }
        if (last)
            return openat(directories.back().Get(), name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC,
                          mode);
        Descriptor next(openat(directories.back().Get(), name.c_str(),
                               O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (next.Get() < 0) return -1;
        directories.push_back(std::move(next));
    }
    // Nothing, or only "." and ".." were left: the directory reached itself.
    return openat(directories.back().Get(), ".", (flags & ~(O_CREAT | O_EXCL)) | O_CLOEXEC);
}

} // namespace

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
        const Descriptor probe(KernelOpenBeneath(rootFd.Get(), ".", O_PATH | O_DIRECTORY, 0));
        return probe.Get() >= 0;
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
    const Descriptor fd(OpenBeneath(path, O_PATH));
    return fd.Get() >= 0 && fstat(fd.Get(), &s) == 0;
}
