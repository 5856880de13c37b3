// The host's side of a DOS file, shared by the file services: the stream
// behind a file, how an existing file is opened and a new one made, and the
// rules that turn what the host says about an entry into a DOS code.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/dos/dos.h"
#include "platform/dos/inner/dospath.h"

// A DOS file is a C stream underneath; programs only ever hold it opaquely.
struct HostStream {
    std::FILE* file = nullptr;
    // A file being made: the directory it lies in, its hidden name until
    // the close and the name it gets then, and whether a write failed (it
    // then never takes the name).
    int directory = -1;
    std::string pendingName;
    std::string finalName;
    DrivePath path;
    bool failed = false;
};

template <typename File> std::FILE* Io(const File& file) {
    return file.stream->file;
}

// The DOS code of an errno from opening or looking at a path.
uint16_t OpenErrorCode(int error, const DrivePath& path);
// DOS keeps a read-only attribute that holds for every user; the host's
// nearest equal is a file nobody may write. Root would be let through by
// the host's own check, DOS would not.
bool IsReadOnlyFile(const struct stat& s);
// The DOS code that keeps a file service off an entry that is there, or 0
// for a regular file it may use. Only regular files are files: a pipe or a
// device found by a DOS name is a file that is not there.
uint16_t RefusalOf(const struct stat& s, bool writing);
// The place a file service's DOS name stands for, or false after reporting
// why there is none.
bool DrivePathOrReport(std::string_view name, DrivePath& path);
// A stream on an open descriptor (closed on failure); nullptr after reporting.
HostStream* NewStream(int fd, const char* mode);

// Opens an existing DOS file on the host with open(2) flags; nullptr after
// reporting.
HostStream* OpenDosFile(std::string_view name, int flags, const char* mode);
// Makes a DOS file anew (file_making.cpp); nullptr after reporting.
HostStream* CreateDosFile(std::string_view name);
// Closes a host stream; a file being made takes its name now. The DOS
// code of a failure, or 0.
uint16_t CloseStream(HostStream* stream);
