// The bytes the user's terminal reads as characters: UTF-8 where the locale
// says so, else a set of one byte a character, where the box frames go
// through the line-drawing set every VT100-like terminal has (ESC ( 0) and
// the rest through the nearest character the set holds. A terminal is
// never sent bytes its locale would read as something else.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/display/terminal/inner/output.h"

const char* TerminalCharsetName(TerminalCharset charset);

// The set a locale's codeset names (nl_langinfo(CODESET): "UTF-8",
// "ANSI_X3.4-1968", "ISO-8859-1", ...), however it is spelt.
TerminalCharset CharsetOfCodeset(std::string_view codeset);
// The set by a locale's name alone: the codeset after its dot ("C.UTF-8",
// "de_DE.ISO-8859-15@euro"), ASCII where it names none.
TerminalCharset CharsetOfLocaleName(std::string_view name);

// The set of the user's locale (LC_ALL, LC_CTYPE, LANG), read without
// changing this process's own locale. A locale that is named but not
// installed counts by the codeset in its name ("de_DE.UTF-8").
TerminalCharset LocaleCharset();

// The cell as a terminal reading charset can show it: a character it has,
// the line-drawing set's single lines for every box line (double ones
// included), a stand-in for the rest (an accented letter as its letter).
// A full block becomes a blank in its colour, which is exact.
TerminalCell CellAsShown(const TerminalCell& cell, TerminalCharset charset);

// The line-drawing character a character of Unicode is sent as, or 0.
char LineDrawingByteOf(char32_t glyph);

// Writes characters in a charset, switching the line-drawing set in and out
// as the characters ask. Escape sequences between characters leave the set
// as it is; Finish switches it out, so between frames and after the last
// one the terminal reads ASCII as it did before.
struct GlyphWriter {
    TerminalCharset charset = TerminalCharset::Utf8;
    bool lineDrawing = false; // the line-drawing set is in

    // Appends a character, which CellAsShown made one the charset has.
    void Append(std::string& out, char32_t glyph);
    void Finish(std::string& out);
};

// The sequences that switch the line-drawing set in and out.
constexpr const char* LineDrawingIn = "\x1b(0";
constexpr const char* LineDrawingOut = "\x1b(B";
