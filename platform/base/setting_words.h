// How the VPC_ settings are read: words in any case from a table, numbers
// in plain decimal, and the one line that says a value is not understood.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/decimal.h"
#include "platform/base/ignoring_case.h"

// A word a setting takes, in lower case, and what it stands for.
template <class Value> struct SettingWord {
    std::string_view word;
    Value value;
};

// What text stands for in the table, in any case; nothing when it is no word of it.
template <class Value, std::size_t N>
std::optional<Value> ReadWord(std::string_view text, const SettingWord<Value> (&words)[N]) {
    for (const SettingWord<Value>& w : words)
        if (SameIgnoringCase(text, w.word)) return w.value;
    return std::nullopt;
}

// The table's words as the message lists them: "a, b or c".
template <class Value, std::size_t N> std::string WordList(const SettingWord<Value> (&words)[N]) {
    std::string list;
    for (std::size_t i = 0; i < N; ++i) {
        if (i > 0) list += i + 1 == N ? " or " : ", ";
        list += words[i].word;
    }
    return list;
}

// A number as every setting writes it: decimal digits, and where a fraction
// is allowed a point and more digits. No sign, no blank, no other base, no
// exponent: what is not plainly a number is not understood.
struct SettingNumber {
    uint64_t whole = 0;    // the digits before the point
    bool fraction = false; // a point was written
    double value = 0;      // the whole number with its fraction
};
inline std::optional<SettingNumber> ReadNumber(std::string_view text) {
    SettingNumber n;
    std::size_t i = 0, digits = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++digits) {
        const uint64_t digit = static_cast<uint64_t>(text[i] - '0');
        if (n.whole > (UINT64_MAX - digit) / 10) return std::nullopt;
        n.whole = n.whole * 10 + digit;
    }
    if (i < text.size() && text[i] == '.') {
        n.fraction = true;
        for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
            ++digits;
    }
    if (digits == 0 || i != text.size()) return std::nullopt;
    // Plain decimal by now, so the library's reading rounds it as written.
    const std::optional<double> value = DecimalValue(text);
    if (!value) return std::nullopt;
    n.value = *value;
    return n;
}
// The same without a fraction.
inline std::optional<uint64_t> ReadWholeNumber(std::string_view text) {
    const std::optional<SettingNumber> n = ReadNumber(text);
    if (!n || n->fraction) return std::nullopt;
    return n->whole;
}

// A value too long to read at a glance is shown by its start: the message
// must stay one line that names the variable.
inline std::string ShownValue(std::string_view value) {
    constexpr std::size_t ShownLength = 40;
    std::string shown(value.substr(0, ShownLength));
    if (value.size() > ShownLength) shown += "...";
    return shown;
}

// The one line for every value that is not understood.
inline std::string BadSetting(std::string_view variable, std::string_view value,
                              std::string_view takes) {
    return "vpc: " + std::string(variable) + "=" + ShownValue(value) +
           " is not understood; it takes " + std::string(takes);
}
