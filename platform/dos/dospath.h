// DOS paths onto the host. A: is the disk directory, C: (and a path without
// a drive) the directory the outermost program was started in; each drive's
// current directory is its root. Every component is looked up without
// regard to case, '/' and '\' both separate, "." and ".." never climb above
// the drive's root, and a name that does not exist yet is kept as typed.
// HostPathOf (dos.h) is the mapping itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The DOS code for a host path that could not be found: 2 when the
// directory it lies in exists, else 3.
uint16_t MissingPathCode(const std::string& hostPath);
// True for a name DOS could hold: 1 to 8 characters, optionally a dot and 1
// to 3 more, of the characters DOS allows in names (either case).
bool IsDosFileName(std::string_view name);
std::string UpperCaseAscii(std::string_view text);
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
// The host path of the running executable.
std::string OwnExecutablePath();
