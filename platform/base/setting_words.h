// The words the VPC_ settings take, and how a value that is not understood
// is shown in the one line that says so.
#pragma once

#include <cctype>
#include <cstddef>
#include <string>
#include <string_view>

// True when value is word (written in lower case) in any case.
inline bool SameWord(std::string_view value, std::string_view word) {
    if (value.size() != word.size()) return false;
    for (std::size_t i = 0; i < value.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(value[i])) != word[i]) return false;
    return true;
}

// A value too long to read at a glance is shown by its start: the message
// must stay one line that names the variable.
inline std::string ShownValue(std::string_view value) {
    constexpr std::size_t ShownLength = 40;
    std::string shown(value.substr(0, ShownLength));
    if (value.size() > ShownLength) shown += "...";
    return shown;
}
