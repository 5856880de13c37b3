// DOS paths onto the host. A: is the disk directory, C: (and a path without
// a drive) the directory the outermost program was started in; each drive's
// current directory is its root. Every component is looked up without
// regard to case, '/' and '\' both separate, "." and ".." never climb above
// the drive's root, and a name that does not exist is the name DOS would
// have made of it: cut to eight and three, in upper case. HostPathOf
// (dos.h) is the mapping itself; DrivePathOf gives its two halves, and the
// files themselves are reached only through OpenBeneath (beneath.h), so
// that no link takes a DOS path out of its drive; the name rules are in
// dos_names.h.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// A DOS path on its drive: the drive's host directory, and the host names
// below it that the path stands for ("" for the drive's root).
struct DrivePath {
    std::string root;
    std::string relative;
    std::string Host() const;
    std::string Parent() const; // relative of the directory the entry lies in
    std::string Name() const;   // the entry's own host name ("" for the root)
};
// False when the path names no place (a drive the machine does not have, a
// NUL inside it, or a name DOS could not make).
bool DrivePathOf(std::string_view dosPath, DrivePath& path);

// The DOS code for a path that could not be found: 2 when the directory it
// lies in exists on its drive, else 3.
uint16_t MissingPathCode(const DrivePath& path);
uint16_t MissingPathCode(const std::string& hostPath);
// DOS takes '/' as well as '\\' between the parts of a path.
constexpr bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}
// Where the file name of a path begins: after its last separator, or after
// the drive of a path such as "A:NAME".
constexpr std::size_t NameStart(std::string_view path) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < path.size(); ++i)
        if (IsSeparator(path[i])) start = i + 1;
    if (start == 0 && path.size() >= 2 && path[1] == ':') start = 2;
    return start;
}
// A host path with its links and dots resolved, or the path as it is when
// it cannot be.
std::string CanonicalHostPath(const std::string& path);
