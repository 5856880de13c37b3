// How a file being made reaches the disk before it takes its name: the
// host's fsync. A test puts a failing one in its place to see a save fail
// as on a disk that cannot keep what it was given.
#pragma once

// 0 once the descriptor's bytes are on the disk, or -1 with errno.
using DiskSync = int (*)(int fd);
// Every later close of a file being made syncs through this; nullptr goes
// back to the host's fsync.
void SetDiskSync(DiskSync sync);
