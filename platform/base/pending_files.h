// A file being made lies under a hidden name beside its place until it is
// whole: a DOS file until its close, a picture until it is written, a
// recording until it ends. The name holds its maker's pid, so one left by a
// maker that was killed is known as such and removed by the next file made
// in that directory, while a live maker's file is never touched.
#pragma once

#include <sys/types.h>

#include <string>

// Makes a new hidden file in directory (open as a directory) exclusively,
// no link followed, with mode less the umask, once the leftovers there are
// removed. Its descriptor, open for reading and writing, and name its name
// in directory; -1 with errno when none could be made.
int MakePendingFile(int directory, mode_t mode, std::string& name);

// Removes the leftovers in directory: hidden files of a file being made,
// regular files of this user, whose maker has ended.
void RemoveStaleFiles(int directory);

// Whether process pid has ended: it is gone, or it is a zombie its parent
// has not reaped yet (a signal still reaches that, but it makes nothing
// more). A process that cannot be told about counts as running.
bool MakerHasEnded(pid_t pid);
