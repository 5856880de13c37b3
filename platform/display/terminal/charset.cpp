#include "platform/display/terminal/inner/charset.h"

#include <langinfo.h>
#include <locale.h>

#include <cstdlib>

#include "platform/base/codepage437.h"

namespace {

// A character and the one byte it is sent as.
struct GlyphByte {
    char32_t glyph;
    char byte;
};

// The line-drawing set's characters and the bytes that draw them there.
constexpr GlyphByte lineCharacters[] = {
    {U'┘', 'j'}, {U'┐', 'k'}, {U'┌', 'l'}, {U'└', 'm'}, {U'┼', 'n'}, {U'─', 'q'}, {U'├', 't'},
    {U'┤', 'u'}, {U'┴', 'v'}, {U'┬', 'w'}, {U'│', 'x'}, {U'◆', '`'}, {U'▒', 'a'}, {U'°', 'f'},
    {U'±', 'g'}, {U'≤', 'y'}, {U'≥', 'z'}, {U'π', '{'}, {U'≠', '|'}, {U'£', '}'}, {U'·', '~'},
};

// A box line of any weight as the single line with the same arms. The
// double and mixed corners, tees and crosses come in threes (single
// across, single down, double), in this order of shapes.
char32_t SingleLineOf(char32_t u) {
    static constexpr char32_t shapes[9] = {U'┌', U'┐', U'└', U'┘', U'├', U'┤', U'┬', U'┴', U'┼'};
    switch (u) {
    case U'─':
    case U'═':
        return U'─';
    case U'│':
    case U'║':
        return U'│';
    case U'┌':
    case U'┐':
    case U'└':
    case U'┘':
    case U'├':
    case U'┤':
    case U'┬':
    case U'┴':
    case U'┼':
        return u;
    default:
        break;
    }
    if (u >= 0x2552 && u <= 0x256C) return shapes[(u - 0x2552) / 3];
    return 0;
}

// What the line-drawing set draws of a character it has no exact form for.
char32_t LineDrawingStandIn(char32_t u) {
    if (const char32_t line = SingleLineOf(u)) return line;
    switch (u) {
    case U'♦':
    case U'◆':
        return U'◆';
    case U'░':
    case U'▒':
    case U'▓':
        return U'▒'; // the checkerboard, the set's one shade
    case U'•':
    case U'∙':
    case U'·':
        return U'·';
    case U'∟':
        return U'└';
    case U'°':
    case U'±':
    case U'≤':
    case U'≥':
    case U'π':
    case U'≠':
    case U'£':
        return u;
    default:
        return 0;
    }
}

// Stand-ins for U+00A0..U+00FF where the set lacks them: letters without
// their accents, the rest as the nearest ASCII or line-drawing character.
constexpr char32_t latinStandIns[] = U" !c£?Y|?\"ca<--R-"
                                     U"°±23'u?·,1o>????"
                                     U"AAAAAAACEEEEIIII"
                                     U"DNOOOOOxOUUUUY?s"
                                     U"aaaaaaaceeeeiiii"
                                     U"dnooooo/ouuuuy?y";
static_assert(sizeof latinStandIns / sizeof latinStandIns[0] == 96 + 1);

// The rest of code page 437 as ASCII: shapes by their outline, arrows by
// their point, Greek by a Latin look-alike where there is one.
constexpr GlyphByte standIns[] = {
    {U'☺', 'o'}, {U'☻', 'o'}, {U'♥', '*'}, {U'♣', '*'}, {U'♠', '*'}, {U'◘', '#'}, {U'○', 'o'},
    {U'◙', '#'}, {U'☼', '*'}, {U'►', '>'}, {U'▶', '>'}, {U'◄', '<'}, {U'◀', '<'}, {U'↕', '|'},
    {U'‼', '!'}, {U'▬', '-'}, {U'↨', '|'}, {U'↑', '^'}, {U'↓', 'v'}, {U'→', '>'}, {U'←', '<'},
    {U'↔', '-'}, {U'▲', '^'}, {U'▼', 'v'}, {U'⌂', '^'}, {U'₧', 'P'}, {U'ƒ', 'f'}, {U'⌐', '-'},
    {U'▄', '_'}, {U'▀', '"'}, {U'▌', '['}, {U'▐', ']'}, {U'■', '#'}, {U'α', 'a'}, {U'σ', 'o'},
    {U'τ', 't'}, {U'δ', 'd'}, {U'ε', 'e'}, {U'∞', '8'}, {U'∩', 'n'}, {U'≡', '='}, {U'⌠', '|'},
    {U'⌡', '|'}, {U'≈', '~'}, {U'√', 'v'}, {U'ⁿ', 'n'},
};

// Whether the set has the character at its own byte (U+00A0..U+00FF).
bool InLatinSet(char32_t u, TerminalCharset charset) {
    if (u < 0xA0 || u > 0xFF) return false;
    if (charset == TerminalCharset::Latin1) return true;
    if (charset != TerminalCharset::Latin9) return false;
    // Where 8859-15 put the euro sign, the caron and ligature letters.
    switch (u) {
    case 0xA4:
    case 0xA6:
    case 0xA8:
    case 0xB4:
    case 0xB8:
    case 0xBC:
    case 0xBD:
    case 0xBE:
        return false;
    default:
        return true;
    }
}

char32_t ShownGlyph(char32_t u, TerminalCharset charset) {
    if (charset == TerminalCharset::Utf8) return u;
    if (u >= 0x20 && u < 0x7F) return u;
    if (u == 0xA0) return U' ';
    if (InLatinSet(u, charset)) return u;
    if (const char32_t line = LineDrawingStandIn(u)) return line;
    if (u >= 0xA0 && u <= 0xFF) return latinStandIns[u - 0xA0];
    for (const GlyphByte& s : standIns)
        if (s.glyph == u) return static_cast<unsigned char>(s.byte);
    if (u >= 0x2580 && u <= 0x259F) return U'#'; // other blocks
    return U'?';
}

char Lowered(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// A codeset without case, hyphens and underscores: "utf8", "iso88591".
std::string PlainCodeset(std::string_view codeset) {
    std::string plain;
    for (char c : codeset)
        if (c != '-' && c != '_') plain += Lowered(c);
    return plain;
}

} // namespace

const char* TerminalCharsetName(TerminalCharset charset) {
    switch (charset) {
    case TerminalCharset::Utf8:
        return "UTF-8";
    case TerminalCharset::Latin1:
        return "ISO-8859-1";
    case TerminalCharset::Latin9:
        return "ISO-8859-15";
    default:
        return "ASCII";
    }
}

TerminalCharset CharsetOfCodeset(std::string_view codeset) {
    const std::string plain = PlainCodeset(codeset);
    if (plain == "utf8") return TerminalCharset::Utf8;
    // Windows' 1252 has 8859-1's characters where both have one.
    if (plain == "iso88591" || plain == "latin1" || plain == "cp1252" || plain == "windows1252")
        return TerminalCharset::Latin1;
    if (plain == "iso885915" || plain == "latin9") return TerminalCharset::Latin9;
    return TerminalCharset::Ascii;
}

TerminalCharset CharsetOfLocaleName(std::string_view name) {
    const std::size_t dot = name.find('.');
    if (dot == std::string_view::npos) return TerminalCharset::Ascii;
    std::string_view codeset = name.substr(dot + 1);
    codeset = codeset.substr(0, codeset.find('@'));
    return CharsetOfCodeset(codeset);
}

TerminalCharset LocaleCharset() {
    // newlocale reads the environment as setlocale(LC_CTYPE, "") would,
    // but leaves the process's own locale (and so the programs') alone.
    if (const locale_t locale = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0))) {
        const char* codeset = nl_langinfo_l(CODESET, locale);
        const TerminalCharset charset = CharsetOfCodeset(codeset ? codeset : "");
        freelocale(locale);
        return charset;
    }
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"})
        if (const char* name = std::getenv(variable); name && *name)
            return CharsetOfLocaleName(name);
    return TerminalCharset::Ascii;
}

TerminalCell CellAsShown(const TerminalCell& cell, TerminalCharset charset) {
    if (charset == TerminalCharset::Utf8) return cell;
    TerminalCell shown = cell;
    if (cell.glyph == U'█') {
        shown.glyph = U' ';
        shown.background = cell.foreground;
        return shown;
    }
    shown.glyph = ShownGlyph(cell.glyph, charset);
    return shown;
}

char LineDrawingByteOf(char32_t glyph) {
    for (const GlyphByte& c : lineCharacters)
        if (c.glyph == glyph) return c.byte;
    return 0;
}

void GlyphWriter::Append(std::string& out, char32_t glyph) {
    if (charset == TerminalCharset::Utf8) {
        AppendUtf8(out, glyph);
        return;
    }
    // A blank is a blank in both sets: it never switches.
    if (glyph == U' ') {
        out += ' ';
        return;
    }
    if (glyph > 0x20 && glyph < 0x7F) {
        Finish(out);
        out += static_cast<char>(glyph);
        return;
    }
    if (InLatinSet(glyph, charset)) {
        Finish(out);
        out += static_cast<char>(static_cast<unsigned char>(glyph));
        return;
    }
    const char line = LineDrawingByteOf(glyph);
    if (line == 0) {
        Finish(out);
        out += '?'; // never a byte the terminal would read as something else
        return;
    }
    if (!lineDrawing) {
        out += LineDrawingIn;
        lineDrawing = true;
    }
    out += line;
}

void GlyphWriter::Finish(std::string& out) {
    if (!lineDrawing) return;
    out += LineDrawingOut;
    lineDrawing = false;
}
