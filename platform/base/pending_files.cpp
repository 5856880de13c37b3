/*
 * Creates exclusively named pending files and clears out those whose maker has died.
 * MakePendingFile sweeps the directory first, then tries fresh names until one opens. The pid
 * written into each name is the only link between the two steps: the sweep parses it back and asks
 * the kernel whether that process still runs. No state is kept in memory.
 */
#include "platform/base/pending_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string_view>

namespace {

// No DOS name can hold it, so no DOS program ever sees one.
constexpr std::string_view PendingPrefix = ".vpc-save-";

std::string PendingName() {
    uint64_t random = 0;
    if (getentropy(&random, sizeof random) != 0)
        random = static_cast<uint64_t>(time(nullptr)) ^ reinterpret_cast<uintptr_t>(&random);
    // Process 1234 drawing 255 gets ".vpc-save-1234-00000000000000ff"; RemoveStaleFiles relies on
    // the pid standing straight after the prefix and ending at a dash.
    char name[64];
    std::snprintf(name, sizeof name, "%.*s%d-%016llx", static_cast<int>(PendingPrefix.size()),
                  PendingPrefix.data(), static_cast<int>(getpid()),
                  static_cast<unsigned long long>(random));
    return name;
}

// The state letter of /proc/PID/stat, after the command in brackets (which
// may hold brackets and blanks itself); 0 when it cannot be read.
char ProcessState(pid_t pid) {
    char path[32];
    std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    char stat[512];
    const ssize_t n = read(fd, stat, sizeof stat - 1);
    close(fd);
    if (n <= 0) return 0;
    stat[n] = '\0';
    // The last bracket ends the command: "7 (a) b) Z 1" gives Z.
    const char* command = std::strrchr(stat, ')');
    return command != nullptr && command[1] == ' ' ? command[2] : 0;
}

} // namespace

bool MakerHasEnded(pid_t pid) {
    // Signal 0 only probes; a refusal such as EPERM means the process exists.
    if (kill(pid, 0) != 0 && errno == ESRCH) return true;
    const char state = ProcessState(pid);
    return state == 'Z' || state == 'X';
}

void RemoveStaleFiles(int directory) {
    // closedir closes the descriptor it was given, so the caller's own stays open by handing over
    // a duplicate.
    const int copy = fcntl(directory, F_DUPFD_CLOEXEC, 0);
    DIR* d = copy >= 0 ? fdopendir(copy) : nullptr;
    if (d == nullptr) {
        if (copy >= 0) close(copy);
        return;
    }
    while (dirent* entry = readdir(d)) {
        const std::string_view name = entry->d_name;
        if (name.substr(0, PendingPrefix.size()) != PendingPrefix) continue;
        char* end = nullptr;
        const long pid = std::strtol(name.data() + PendingPrefix.size(), &end, 10);
        // This process's own files may still be in the making, so they are passed over.
        if (pid <= 0 || end == nullptr || *end != '-' || pid == getpid()) continue;
        if (!MakerHasEnded(static_cast<pid_t>(pid))) continue;
        struct stat s;
        if (fstatat(directory, entry->d_name, &s, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(s.st_mode) &&
            s.st_uid == geteuid())
            unlinkat(directory, entry->d_name, 0);
    }
    closedir(d);
}

int MakePendingFile(int directory, mode_t mode, std::string& name) {
    RemoveStaleFiles(directory);
    int fd = -1;
    for (int attempt = 0; attempt < 64 && fd < 0; ++attempt) {
        name = PendingName();
        fd = openat(directory, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                    mode);
        // Only a name already taken is worth another draw; other errors would just repeat.
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) name.clear();
    return fd;
}
