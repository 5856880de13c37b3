// A DOS-style short string: a length and at most Capacity characters.
// Every assignment and append cuts at the capacity, so the many truncation
// rules of the programs all live here.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

template <std::size_t Capacity> struct ShortString {
    static_assert(Capacity >= 1 && Capacity <= 255, "a short string holds 1 to 255 characters");
    static constexpr std::size_t capacity = Capacity;

    uint8_t length = 0;
    char text[Capacity] = {};

    ShortString() = default;
    ShortString(std::string_view s) { Assign(s); }
    ShortString(const char* s) { Assign(ViewOf(s)); }
    template <std::size_t Other> ShortString(const ShortString<Other>& s) { Assign(s.View()); }

    ShortString& operator=(std::string_view s) {
        Assign(s);
        return *this;
    }
    // `s = {}` lands here with a null pointer: it empties the string.
    ShortString& operator=(const char* s) {
        Assign(ViewOf(s));
        return *this;
    }
    static std::string_view ViewOf(const char* s) {
        return s ? std::string_view(s) : std::string_view{};
    }
    template <std::size_t Other> ShortString& operator=(const ShortString<Other>& s) {
        Assign(s.View());
        return *this;
    }

    void Assign(std::string_view s) {
        // Copy through a temporary: s may point into this very string.
        const std::size_t n = std::min(s.size(), Capacity);
        length = static_cast<uint8_t>(n);
        if (n == 0) return; // an empty view may carry no address at all
        char copy[Capacity];
        std::memcpy(copy, s.data(), n);
        std::memcpy(text, copy, n);
    }
    void Append(std::string_view s) {
        const std::size_t room = Capacity - length;
        const std::size_t n = std::min(s.size(), room);
        if (n == 0) return;
        std::memmove(text + length, s.data(), n);
        length = static_cast<uint8_t>(length + n);
    }
    void Append(char c) {
        if (length < Capacity) text[length++] = c;
    }
    // Cuts to at most n characters; never lengthens.
    void Truncate(std::size_t n) {
        if (n < length) length = static_cast<uint8_t>(n);
    }

    std::string_view View() const { return std::string_view(text, length); }
    std::string Str() const { return std::string(text, length); }
    std::size_t Length() const { return length; }
    bool Empty() const { return length == 0; }
    bool Full() const { return length == Capacity; }

    // 0-based access; the caller keeps i below Capacity.
    char& operator[](std::size_t i) { return text[i]; }
    char operator[](std::size_t i) const { return text[i]; }

    friend bool operator==(const ShortString& a, std::string_view b) { return a.View() == b; }
    template <std::size_t Other> bool operator==(const ShortString<Other>& b) const {
        return View() == b.View();
    }
};

using String255 = ShortString<255>;
