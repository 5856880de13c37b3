// The kernel's own resolution of a path beneath a directory (openat2 with
// RESOLVE_BENEATH), where the host has it; OpenBeneath walks the path by
// hand where it has not (the page's file system has no such call).
#pragma once

#include <sys/types.h>

// An open descriptor, or -1 with errno (ENOSYS where the host lacks it).
int KernelOpenBeneath(int rootFd, const char* relative, int flags, mode_t mode);
