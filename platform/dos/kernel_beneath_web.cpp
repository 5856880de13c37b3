// The page's file system resolves no path beneath a directory by itself:
// every path is walked by hand.
#include "platform/dos/inner/kernel_beneath.h"

#include <cerrno>

int KernelOpenBeneath(int, const char*, int, mode_t) {
    errno = ENOSYS;
    return -1;
}
