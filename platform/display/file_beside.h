// A picture or a recording is written beside the file it replaces and put in
// its place only once complete, so a failure part way never costs what was
// there before.
#pragma once

#include <sys/types.h>

#include <string>

struct FileBeside {
    std::string target;    // the file to replace, a link followed to its file
    std::string temporary; // the hidden file beside it, until put in place or discarded
    int fd = -1;           // open for writing on temporary
    bool existed = false;  // target was there already (and is a regular file)
};

// Whether path names something that is not a regular file (a device, a
// pipe): nothing to replace, but somewhere to write to as it is.
bool IsDeviceOrPipe(const std::string& path);

// Makes the file beside path with the permissions path has (or a new file's);
// false with the reason (no path in it) when it cannot.
bool OpenBeside(const std::string& path, FileBeside& file, std::string& reason);
// Renames the complete file into place; fd must be closed by then. False
// with the reason, the temporary file gone.
bool PutInPlace(FileBeside& file, std::string& reason);
// Gives up: closes fd if still open and removes the temporary file.
void DiscardBeside(FileBeside& file);
