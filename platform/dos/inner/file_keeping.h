// Where a drive's files last beyond the machine. Natively that is the
// host's disk, which a closed file has reached by its close; in the page it
// is the browser's storage, which a written file reaches only when the page
// hands it over, and which may be full or refuse.
#pragma once

#include <string>

// True once the file just closed under hostPath is where it lasts. False
// when it could not be kept; the drive then holds what the storage holds
// (an old file of that name as it was, a new one gone), never a file that
// would be lost at the end of the visit.
bool KeepClosedFile(const std::string& hostPath);
// The same for a file erased or renamed on a drive: true once the storage
// has let the name go (or taken the new name); false when it could not,
// the drive then again as the storage holds it.
bool KeepErasedFile(const std::string& hostPath);
bool KeepRenamedFile(const std::string& fromHostPath, const std::string& toHostPath);
