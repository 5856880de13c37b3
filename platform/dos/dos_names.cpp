// The DOS name rules: which names DOS could hold, the name it made of a
// typed one, and how a name is written on the host.
#include "platform/dos/inner/dos_names.h"

#include <algorithm>
#include <string>

#include "platform/base/codepage437.h"
#include "platform/base/ignoring_case.h"

namespace {

// A blank at either end of a name or an extension is the padding of its
// directory entry, no part of the name.
std::string_view TrimBlanks(std::string_view part) {
    while (!part.empty() && part.front() == ' ')
        part.remove_prefix(1);
    while (!part.empty() && part.back() == ' ')
        part.remove_suffix(1);
    return part;
}

} // namespace

// Cuts at the first dot, then to eight and three, so "longfilename.text.bak" becomes
// "LONGFILE.TEX". An empty result means no name can be made, as for ".profile", whose base is
// empty.
std::string DosMadeName(std::string_view typed) {
    const std::size_t dot = typed.find('.');
    // The whole typed text is checked before any cut, so a bad character refuses the name even
    // where the cut would have dropped it.
    for (char c : typed)
        if (c != '.' && !IsDosNameCharacter(c)) return {};
    // Trimmed before the cut so that leading blanks take none of the eight places, and again after
    // it because the cut can end on a blank: "PROGRAM ONE" gives "PROGRAM".
    const std::string_view base = TrimBlanks(TrimBlanks(typed.substr(0, dot)).substr(0, 8));
    if (base.empty()) return {};
    std::string made = UpperCaseAscii(base);
    if (dot != std::string_view::npos) {
        std::string_view ext = typed.substr(dot + 1);
        ext = TrimBlanks(TrimBlanks(ext.substr(0, ext.find('.'))).substr(0, 3));
        // The dot is written only with an extension, so "name." becomes "NAME", the form
        // IsDosFileName accepts.
        if (!ext.empty()) made += "." + UpperCaseAscii(ext);
    }
    return made;
}

std::string UpperCaseAscii(std::string_view text) {
    std::string upper(text);
    for (char& c : upper)
        c = UpperAscii(c);
    return upper;
}

bool IsDosNameCharacter(char c) {
    static constexpr std::string_view allowed = " !#$%&'()-@^_`{}~";
    // Where char is signed, a high byte is negative and would fail the comparison with 0x80.
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x80 || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
           (c >= '0' && c <= '9') || allowed.find(c) != std::string_view::npos;
}

bool IsDosFileName(std::string_view name) {
    const std::size_t dot = name.find('.');
    const std::string_view base = name.substr(0, dot);
    const std::string_view ext =
        dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
    if (base.empty() || base.size() > 8 || ext.size() > 3) return false;
    if (dot != std::string_view::npos && ext.empty()) return false;
    for (std::string_view part : {base, ext}) {
        if (TrimBlanks(part).size() != part.size()) return false;
        // The dot is not an allowed character, so a second one, left in ext, is refused here.
        if (!std::all_of(part.begin(), part.end(), IsDosNameCharacter)) return false;
    }
    return true;
}

std::string HostNameOfDosName(std::string_view dosName) {
    std::string host;
    for (char c : dosName) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80)
            host += c;
        else
            AppendUtf8(host, UnicodeOfCp437(byte));
    }
    return host;
}

bool DosNameOfHostName(std::string_view hostName, std::string& dosName) {
    std::u32string characters;
    if (!DecodeUtf8(hostName, characters)) {
        dosName = hostName;
        return true;
    }
    dosName.clear();
    for (char32_t u : characters) {
        const int byte = u < 0x80 ? static_cast<int>(u) : Cp437OfUnicode(u);
        // A character beyond ASCII must not turn into an ASCII byte. On this return dosName holds
        // only the characters converted so far.
        if (u >= 0x80 && byte < 0x80) return false;
        dosName += static_cast<char>(byte);
    }
    return true;
}
