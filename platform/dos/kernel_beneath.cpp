/*
 * Opens a path through Linux's openat2, so the kernel itself refuses any resolution that leaves
 * rootFd's directory.
 */
#include "platform/dos/inner/kernel_beneath.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

int KernelOpenBeneath(int rootFd, const char* relative, int flags, mode_t mode) {
    open_how how{};
    how.flags = static_cast<uint64_t>(flags) | O_CLOEXEC;
    // openat2 fails with EINVAL on a nonzero mode when nothing can be created.
    how.mode = (flags & (O_CREAT | O_TMPFILE)) ? mode : 0;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    // At most 17 calls; after that EAGAIN reaches the caller.
    for (int tries = 0;; ++tries) {
        const long fd = syscall(SYS_openat2, rootFd, relative, &how, sizeof how);
        // A rename elsewhere in the tree during a ".." asks for another try.
        if (fd < 0 && errno == EAGAIN && tries < 16) continue;
        return static_cast<int>(fd);
    }
}
