// Directory search with DOS wildcards over a host directory. Only names DOS
// could hold are offered, by the rule the names a file service makes
// follow, so whatever is saved is listed; they are offered as their DOS
// names, upper-cased, in sorted order so that a listing is the same on
// every run. Host dot-files are never valid 8.3 names, so they stay out of
// every search: nothing is ever offered as hidden.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <limits>

#include "platform/dos/dos.h"
#include "platform/dos/inner/beneath.h"
#include "platform/dos/inner/dos_names.h"
#include "platform/dos/inner/dospath.h"
#include "platform/dos/inner/runtime.h"

namespace {

// A name or pattern in the 11 blank-padded places of a DOS directory entry
// (8 for the name, 3 for the extension). A '*' fills the rest of its part
// with '?', so anything after it in that part is ignored, as DOS does.
struct EntryName {
    char places[11];
};

EntryName PlacesOf(std::string_view name, bool pattern) {
    EntryName e;
    std::fill(std::begin(e.places), std::end(e.places), ' ');
    const std::size_t dot = name.rfind('.');
    const std::string_view parts[2] = {name.substr(0, dot), dot == std::string_view::npos
                                                                ? std::string_view{}
                                                                : name.substr(dot + 1)};
    const std::size_t widths[2] = {8, 3};
    char* out = e.places;
    for (int p = 0; p < 2; ++p) {
        for (std::size_t i = 0; i < widths[p] && i < parts[p].size(); ++i) {
            if (pattern && parts[p][i] == '*') {
                std::fill(out + i, out + widths[p], '?');
                break;
            }
            out[i] = UpperCaseAscii(parts[p].substr(i, 1))[0];
        }
        out += widths[p];
    }
    return e;
}

bool Matches(const EntryName& pattern, const EntryName& name) {
    for (int i = 0; i < 11; ++i)
        if (pattern.places[i] != '?' && pattern.places[i] != name.places[i]) return false;
    return true;
}

struct Found {
    std::string dosName;
    std::string hostName;
    uint8_t attribute;
    uint32_t size;
};

} // namespace

void StartFileSearch(std::string_view pattern, uint8_t attributes, SearchRecord& record) {
    record.pending.clear();
    record.pendingAttributes.clear();
    record.pendingSizes.clear();

    const std::size_t nameStart = NameStart(pattern);
    const std::string_view namePattern = pattern.substr(nameStart);

    DrivePath directory;
    const int directoryFd = DrivePathOf(pattern.substr(0, nameStart), directory)
                                ? OpenBeneath(directory, O_RDONLY | O_DIRECTORY)
                                : -1;
    DIR* d = directoryFd >= 0 ? fdopendir(directoryFd) : nullptr;
    if (d == nullptr) {
        if (directoryFd >= 0) close(directoryFd);
        SetLastDosError(DosPathNotFound);
        return;
    }

    // There is no volume label on these drives.
    const bool labelOnly = attributes == AttributeVolume;
    const EntryName wanted = PlacesOf(namePattern, true);
    std::vector<Found> found;
    while (dirent* entry = readdir(d)) {
        const std::string_view hostName = entry->d_name;
        std::string dosName;
        if (labelOnly || namePattern.empty() || !DosNameOfHostName(hostName, dosName) ||
            !IsDosFileName(dosName))
            continue;
        if (!Matches(wanted, PlacesOf(dosName, false))) continue;
        // A link is listed as what it leads to, and not at all when that
        // lies off the drive.
        struct stat e;
        if (fstatat(directoryFd, entry->d_name, &e, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISLNK(e.st_mode)) {
            DrivePath entryPath = directory;
            entryPath.relative = (entryPath.relative.empty() ? "" : entryPath.relative + "/") +
                                 std::string(hostName);
            if (!LookAt(entryPath, e)) continue;
        }
        uint8_t attribute = 0;
        if (S_ISDIR(e.st_mode)) {
            if ((attributes & AttributeDirectory) == 0) continue;
            attribute = AttributeDirectory;
        } else if (S_ISREG(e.st_mode)) {
            attribute = AttributeArchive;
            if ((e.st_mode & 0222) == 0 || faccessat(directoryFd, entry->d_name, W_OK, 0) != 0)
                attribute |= AttributeReadOnly;
        } else {
            continue; // devices, pipes and sockets have no DOS entry
        }
        const uint32_t size = static_cast<uint32_t>(
            std::min<uint64_t>(S_ISREG(e.st_mode) ? static_cast<uint64_t>(e.st_size) : 0,
                               std::numeric_limits<uint32_t>::max()));
        found.push_back({UpperCaseAscii(dosName), std::string(hostName), attribute, size});
    }
    closedir(d);

    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        return a.dosName != b.dosName ? a.dosName < b.dosName : a.hostName < b.hostName;
    });
    // Two host names that differ only in case are one DOS name: offer the first.
    found.erase(std::unique(found.begin(), found.end(),
                            [](const Found& a, const Found& b) { return a.dosName == b.dosName; }),
                found.end());
    for (auto it = found.rbegin(); it != found.rend(); ++it) {
        record.pending.push_back(it->dosName);
        record.pendingAttributes.push_back(it->attribute);
        record.pendingSizes.push_back(it->size);
    }
    ContinueFileSearch(record);
}

void ContinueFileSearch(SearchRecord& record) {
    if (record.pending.empty()) {
        SetLastDosError(DosNoMoreFiles);
        return;
    }
    record.name = record.pending.back();
    record.attribute = record.pendingAttributes.back();
    record.size = record.pendingSizes.back();
    record.pending.pop_back();
    record.pendingAttributes.pop_back();
    record.pendingSizes.pop_back();
    SetLastDosError(0);
}
