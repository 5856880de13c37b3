// The DOS name rules: what a DOS name may hold, the name DOS made of a typed
// one, and how a DOS name is written on the host and read back.
#pragma once

#include <string>
#include <string_view>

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
// The name DOS made of a typed one: upper case, at most eight characters,
// then at most three of extension after the first dot (a second dot ends
// it), so MY.SET.VTL is MY.SET and VERYLONGNAME.VTL is VERYLONG.VTL; the
// blanks around each part are dropped. Empty for a name DOS could not
// make: no name before the dot, or a character that is no name's.
std::string DosMadeName(std::string_view typed);
