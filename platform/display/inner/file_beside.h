// A picture or a recording is written beside its place and put there only
// once complete, so a failure part way never costs what was there before.
// A file the user named replaces what is there; a new one (F12's picture,
// F11's recording) takes a name nothing has, never writing through a file
// or a link of that name.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>

struct FileBeside {
    std::string target;    // the name it takes: a replaced link followed to its file
    std::string temporary; // the hidden file beside it, until put in place or discarded
    int directory = -1;    // where both lie, open until put in place or discarded
    int fd = -1;           // open for writing on temporary
    bool existed = false;  // target was there already (and is a regular file)
    // For a new file, the name to try after the one given when that is
    // taken, or none left; empty where target is replaced.
    std::function<std::string(const std::string&)> nextName;
};

// Whether path names something that is not a regular file (a device, a
// pipe): nothing to replace, but somewhere to write to as it is.
bool IsDeviceOrPipe(const std::string& path);

// Makes the file beside path that is to replace it, with the permissions
// path has (or a new file's); false with the reason (no path in it) when it
// cannot.
bool OpenBeside(const std::string& path, FileBeside& file, std::string& reason);
// Makes the file beside path that is to be a new file: path, or the first
// of nextName's names after it, whichever nothing has when it is complete.
bool OpenNewBeside(const std::string& path,
                   const std::function<std::string(const std::string&)>& nextName, FileBeside& file,
                   std::string& reason);
// Gives the complete file its name (target then holds the name it took);
// fd must be closed by then. False with the reason, the temporary file gone.
bool PutInPlace(FileBeside& file, std::string& reason);
// Gives up: closes fd if still open and removes the temporary file.
void DiscardBeside(FileBeside& file);
