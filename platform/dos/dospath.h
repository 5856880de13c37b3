// DOS paths onto the host. A: is the disk directory, C: (and a path without
// a drive) the directory the outermost program was started in; each drive's
// current directory is its root. Every component is looked up without
// regard to case, '/' and '\' both separate, "." and ".." never climb above
// the drive's root, and a name that does not exist is the name DOS would
// have made of it: cut to eight and three, in upper case. HostPathOf
// (dos.h) is the mapping itself; DrivePathOf gives its two halves, and the
// files themselves are reached only through OpenBeneath, so that no link
// takes a DOS path out of its drive.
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

// open(2) of a path beneath a drive's directory: links are followed only as
// long as they stay inside the drive. A path that would leave it, through
// an absolute link or one that climbs above the root, fails as ENOENT, a
// file that is not there. Returns the descriptor, or -1 with errno set.
int OpenBeneath(const DrivePath& path, int flags, mode_t mode = 0);
int OpenBeneath(const std::string& root, std::string_view relative, int flags, mode_t mode = 0);
// What an entry of the drive is, the links in its path followed as far as
// they stay on the drive. False, with errno, for an entry that is not there.
bool LookAt(const DrivePath& path, struct stat& s);
// The kernel resolves beneath a directory itself where it can (openat2);
// tests make the platform walk the path component by component instead, as
// it does on a kernel without it.
void ResolveBeneathByWalking(bool walk);

// The DOS code for a path that could not be found: 2 when the directory it
// lies in exists on its drive, else 3.
uint16_t MissingPathCode(const DrivePath& path);
uint16_t MissingPathCode(const std::string& hostPath);
// The one rule of what a DOS name may hold, for the names a file service
// makes and the names a directory search offers alike: letters and digits
// (either case), the blank and the marks DOS allows, and every code page
// byte beyond ASCII.
bool IsDosNameCharacter(char c);
// True for a name DOS could hold: 1 to 8 characters, optionally a dot and 1
// to 3 more, of the characters above, with no blank at either end of a part.
bool IsDosFileName(std::string_view name);
// A DOS name is a code page 437 name; on the host a letter beyond ASCII is
// written as the UTF-8 of its character, so a file manager shows it as DOS
// did.
std::string HostNameOfDosName(std::string_view dosName);
// The DOS name of a host name: UTF-8 read back as code page 437, and bytes
// that are no UTF-8 (names written as raw code page bytes) as they are.
// False for UTF-8 of a character code page 437 does not have.
bool DosNameOfHostName(std::string_view hostName, std::string& dosName);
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
