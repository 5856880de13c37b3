/*
 * Turns the text of a key script into a list of steps, giving up at the first bad line.
 * ReadKeyScript cuts the input into lines and hands each one that holds a step to ParseLine, which
 * picks the kind by the first word. Key names go through KeyNamed and texts through Unquote and
 * ToCp437, so a finished step holds key words and screen bytes. An error message grows on its way
 * up: the helper finds the fault, ParseLine words it, ReadKeyScript adds the line number.
 */
#include "keyscript.h"

#include <cctype>
#include <charconv>
#include <string_view>

#include "platform/base/codepage437.h"
#include "platform/base/ignoring_case.h"
#include "platform/base/keys.h"
#include "platform/machine/keyboard.h"

namespace {

struct NamedKey {
    const char* name;
    uint16_t keyWord;
};

// F1 to F10 are missing here because KeyNamed computes them; its sum stops at 10, so F11 and F12
// need entries.
const NamedKey namedKeys[] = {
    {"Enter", KeyWordForCharacter(KeyEnter)},
    {"Esc", KeyWordForCharacter(KeyEsc)},
    {"Tab", KeyWordForCharacter(KeyTab)},
    {"ShiftTab", ExtendedKeyWord(ScanShiftTab)},
    {"Space", KeyWordForCharacter(KeySpace)},
    {"Backspace", KeyWordForCharacter(KeyBackspace)},
    {"Up", ExtendedKeyWord(ScanUp)},
    {"Down", ExtendedKeyWord(ScanDown)},
    {"Left", ExtendedKeyWord(ScanLeft)},
    {"Right", ExtendedKeyWord(ScanRight)},
    {"Home", ExtendedKeyWord(ScanHome)},
    {"End", ExtendedKeyWord(ScanEnd)},
    {"PgUp", ExtendedKeyWord(ScanPgUp)},
    {"PgDn", ExtendedKeyWord(ScanPgDn)},
    {"Ins", ExtendedKeyWord(ScanIns)},
    {"Del", ExtendedKeyWord(ScanDel)},
    {"CtrlLeft", ExtendedKeyWord(ScanCtrlLeft)},
    {"CtrlRight", ExtendedKeyWord(ScanCtrlRight)},
    {"F11", ExtendedKeyWord(ScanF11)},
    {"F12", ExtendedKeyWord(ScanF12)},
};

std::string_view Trim(std::string_view s) {
    // The cast matters: isspace is undefined for the negative values a signed char gives from 0x80
    // up.
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front())))
        s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
        s.remove_suffix(1);
    return s;
}

// The whole text must be the number: "12x" fails because reading stops at the x, though value is
// then already 12.
bool ParseNumber(std::string_view s, int& value, int base = 10) {
    if (s.empty()) return false;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value, base);
    return ec == std::errc{} && end == s.data() + s.size();
}

bool KeyNamed(std::string_view name, uint16_t& keyWord) {
    for (const NamedKey& k : namedKeys)
        if (SameIgnoringCase(name, k.name)) {
            keyWord = k.keyWord;
            return true;
        }
    int n = 0;
    if (name.size() >= 2 && (name[0] == 'F' || name[0] == 'f') && ParseNumber(name.substr(1), n) &&
        n >= 1 && n <= 10) {
        // F10 gives ScanF1 + 9. F13 falls through to the number reading, which refuses the F.
        keyWord = ExtendedKeyWord(static_cast<uint8_t>(ScanF1 + n - 1));
        return true;
    }
    // from_chars takes no 0x prefix even in base 16, so it is cut off first.
    const bool hex = name.size() > 2 && name[0] == '0' && (name[1] == 'x' || name[1] == 'X');
    if (!ParseNumber(hex ? name.substr(2) : name, n, hex ? 16 : 10) || n < 0 || n > 0xFFFF)
        return false;
    // A lone digit is a code too: "key 5" sends character 5, not the digit, which is 53.
    keyWord = n <= 0xFF ? KeyWordForCharacter(static_cast<uint8_t>(n)) : static_cast<uint16_t>(n);
    return true;
}

// UTF-8 to the screen's code page; false for a character the PC cannot show.
bool ToCp437(std::string_view utf8, std::string& out, std::string& bad) {
    out.clear();
    for (std::size_t i = 0; i < utf8.size();) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        const int length = c < 0x80         ? 1
                           : (c >> 5) == 6  ? 2
                           : (c >> 4) == 14 ? 3
                           : (c >> 3) == 30 ? 4
                                            : 0;
        // The length is checked before the following bytes are read, so a character cut off at the
        // end never reads past the text.
        if (length == 0 || i + length > utf8.size()) {
            bad = "a byte that is not UTF-8";
            return false;
        }
        // The mask keeps the lead byte's payload: for C3 A9 it is 0x1F, leaving 3, and 3 * 64 + 41
        // gives 233, an e with acute accent.
        char32_t u = length == 1 ? c : c & (0x7F >> length);
        for (int k = 1; k < length; ++k)
            u = (u << 6) | (utf8[i + k] & 0x3F);
        const int b = Cp437OfUnicode(u);
        if (b < 0) {
            bad = std::string("\"") + std::string(utf8.substr(i, length)) + "\"";
            return false;
        }
        // One byte per character, so the size of the result counts screen cells; the width check
        // in ParseLine relies on it.
        out += static_cast<char>(b);
        i += length;
    }
    return true;
}

std::string_view Unquote(std::string_view s) {
    // The size check keeps a lone quote from counting as both the opening and the closing one.
    if (s.size() >= 2 && s.front() == '"' && s.back() == '"') return s.substr(1, s.size() - 2);
    return s;
}

bool ParseLine(std::string_view line, ScriptStep& step, std::string& error) {
    const std::size_t blank = line.find(' ');
    const std::string_view word = line.substr(0, blank);
    // Just one blank is dropped, so further ones belong to the text of a type step.
    const std::string_view rest =
        blank == std::string_view::npos ? std::string_view{} : line.substr(blank + 1);
    std::string bad;
    if (word == "type") {
        step.kind = StepKind::Type;
        if (rest.empty()) return error = "type needs a text", false;
        if (!ToCp437(Unquote(rest), step.text, bad))
            return error = "the text has " + bad + ", which the PC screen cannot show", false;
        return true;
    }
    if (word == "key") {
        step.kind = StepKind::Key;
        if (!KeyNamed(Trim(rest), step.keyWord))
            return error = "\"" + std::string(Trim(rest)) + "\" is no key name or number", false;
        return true;
    }
    if (word == "wait") {
        step.kind = StepKind::Wait;
        std::string_view text = rest;
        // A trailing "at COLUMN ROW" places the text.
        const std::size_t at = text.rfind(" at ");
        // The last " at " counts: "Meet at 5 at 10 3" waits for "Meet at 5" at column 10, row 3.
        if (at != std::string_view::npos) {
            const std::string_view where = Trim(text.substr(at + 4));
            const std::size_t gap = where.find(' ');
            int column = 0, row = 0;
            // Without two numbers behind it the " at " is plain text, as in "Look at me".
            if (gap != std::string_view::npos && ParseNumber(where.substr(0, gap), column) &&
                ParseNumber(Trim(where.substr(gap + 1)), row)) {
                if (column < 1 || column > 80 || row < 1 || row > 25)
                    return error = "the place must be a column 1 to 80 and a row 1 to 25", false;
                step.column = column;
                step.row = row;
                text = text.substr(0, at);
            }
        }
        // Only after the place is cut off does a closing quote stand at the end, so this must come
        // second.
        text = Unquote(text);
        if (text.empty()) return error = "wait needs a text", false;
        if (!ToCp437(text, step.text, bad))
            return error = "the text has " + bad + ", which the PC screen cannot show", false;
        // Columns count from 1: five characters fit from column 76 (75 + 5 = 80) but not from 77.
        if (step.column > 0 && step.column - 1 + static_cast<int>(step.text.size()) > 80)
            return error = "the text does not fit on the row from that column", false;
        return true;
    }
    if (word == "sleep") {
        step.kind = StepKind::Sleep;
        if (!ParseNumber(Trim(rest), step.milliseconds) || step.milliseconds < 0)
            return error = "sleep needs a number of milliseconds", false;
        return true;
    }
    if (word == "end" && Trim(rest).empty()) {
        step.kind = StepKind::End;
        return true;
    }
    error = "\"" + std::string(word) + "\" is not a step (type, key, wait, sleep, end)";
    return false;
}

} // namespace

bool ReadKeyScript(std::istream& in, std::vector<ScriptStep>& steps, std::string& error) {
    std::string raw;
    for (int number = 1; std::getline(in, raw); ++number) {
        // getline leaves the carriage return of a CRLF line, which would otherwise end up in the
        // text.
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        std::string_view line = raw;
        // Blanks at the end stay, since a text to type may end in them.
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
            line.remove_prefix(1);
        // The empty test must come first, as front() needs a character.
        if (Trim(line).empty() || line.front() == '#') continue;
        // A fresh step for each line, so no column or row carries over from an earlier wait.
        ScriptStep step;
        step.line = number;
        std::string why;
        if (!ParseLine(line, step, why)) {
            error = "line " + std::to_string(number) + ": " + why + ": " + raw;
            return false;
        }
        // Steps are appended as they are read, so after a failure the list still holds those
        // before the bad line.
        steps.push_back(std::move(step));
    }
    return true;
}
