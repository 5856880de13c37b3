// Natively a closed file is on the host's disk already: its close synced it.
#include "platform/dos/inner/file_keeping.h"

bool KeepClosedFile(const std::string&) {
    return true;
}

bool KeepErasedFile(const std::string&) {
    return true;
}

bool KeepRenamedFile(const std::string&, const std::string&) {
    return true;
}
