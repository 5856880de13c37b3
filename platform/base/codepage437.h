// Code page 437, the PC's character set, against Unicode.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The Unicode character a code page 437 byte stands for (0 as a blank).
char16_t UnicodeOfCp437(uint8_t c);
// The same, with the few glyphs terminal fonts tend to lack replaced by
// their nearest equivalents, so that nothing shows as a blank or a box.
char16_t DisplayableUnicodeOfCp437(uint8_t c);
// The code page 437 byte of a Unicode character, or -1.
int Cp437OfUnicode(char32_t u);

void AppendUtf8(std::string& out, char32_t u);
// The characters of well-formed UTF-8 (no overlong forms, surrogates or
// code points past U+10FFFF); false for any other bytes.
bool DecodeUtf8(std::string_view utf8, std::u32string& chars);
// Screen bytes as UTF-8 text, through DisplayableUnicodeOfCp437.
std::string Cp437ToUtf8(std::string_view text);
