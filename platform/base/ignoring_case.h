// Text compared without regard to case, as DOS names, setting words and key
// names are: ASCII letters only, whatever the host's locale, so a byte
// beyond ASCII (a code page letter, a part of UTF-8) only ever equals itself.
#pragma once

#include <cstddef>
#include <string_view>

constexpr char UpperAscii(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

constexpr bool SameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
    return true;
}
