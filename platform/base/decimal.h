// A decimal number's value as the library rounds it, for text already
// checked to be a number (digits, a point, an exponent; no sign, no blanks).
#pragma once

#include <charconv>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

inline std::optional<double> DecimalValue(std::string_view text) {
#if defined(__cpp_lib_to_chars)
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
#else
    // The page's C++ library reads no floating point in from_chars; its C
    // library's strtod reads a point whatever the locale.
    const std::string copy(text);
    char* end = nullptr;
    const double value = std::strtod(copy.c_str(), &end);
    if (copy.empty() || end != copy.c_str() + copy.size()) return std::nullopt;
    return value;
#endif
}
