// The safe resolver: the files of a drive are reached only through it, so
// that no link takes a DOS path out of its drive.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <string>
#include <string_view>

#include "platform/dos/inner/dospath.h"

// open(2) of a path beneath a drive's directory: links are followed only as
// long as they stay inside the drive. A path that would leave it, through
// an absolute link or one that climbs above the root, fails as ENOENT, a
// file that is not there. Returns the descriptor, or -1 with errno set.
int OpenBeneath(const DrivePath& path, int flags, mode_t mode = 0);
int OpenBeneath(const std::string& root, std::string_view relative, int flags, mode_t mode = 0);
// What an entry of the drive is, the links in its path followed as far as
// they stay on the drive. False, with errno, for an entry that is not there.
bool LookAt(const DrivePath& path, struct stat& s);
// The kernel resolves beneath a directory itself where it can (openat2);
// tests make the platform walk the path component by component instead, as
// it does on a kernel without it.
void ResolveBeneathByWalking(bool walk);
