// A small terminal that understands what the front end sends (cursor moves,
// graphic rendition, clear, cursor visibility, the alternate screen, the
// bell, text in UTF-8 or in a set of one byte a character, the DEC
// line-drawing set), so tests can look at the screen the user would see
// rather than at the bytes that happen to draw it.
#pragma once

#include <string>
#include <vector>

#include "platform/base/codepage437.h"
#include "platform/display/terminal/inner/output.h"

// What the DEC special graphics set draws for 0x5F..0x7E, as terminals
// since the VT100 have it.
inline char32_t DecSpecialGraphic(unsigned char c) {
    static constexpr char32_t set[32] = {U'\u00A0', U'◆', U'▒', U'␉', U'␌', U'␍', U'␊', U'°',
                                         U'±',      U'␤', U'␋', U'┘', U'┐', U'┌', U'└', U'┼',
                                         U'⎺',      U'⎻', U'─', U'⎼', U'⎽', U'├', U'┤', U'┴',
                                         U'┬',      U'│', U'≤', U'≥', U'π', U'≠', U'£', U'·'};
    return c >= 0x5F && c <= 0x7E ? set[c - 0x5F] : c;
}

// A byte from 0xA0 in ISO 8859-1 or -15.
inline char32_t LatinCharacter(unsigned char c, bool latin9) {
    if (latin9) {
        switch (c) {
        case 0xA4:
            return U'€';
        case 0xA6:
            return U'Š';
        case 0xA8:
            return U'š';
        case 0xB4:
            return U'Ž';
        case 0xB8:
            return U'ž';
        case 0xBC:
            return U'Œ';
        case 0xBD:
            return U'œ';
        case 0xBE:
            return U'Ÿ';
        default:
            break;
        }
    }
    return c;
}

struct ScreenModel {
    int columns, rows;
    // How the terminal reads bytes that are not escape sequences.
    TerminalCharset charset = TerminalCharset::Utf8;
    bool lineDrawing = false; // the DEC line-drawing set is in (ESC ( 0)
    int lineDrawingIns = 0, lineDrawingOuts = 0;
    std::vector<TerminalCell> cells;
    int column = 0, row = 0;
    TerminalCell pen;
    bool cursorVisible = true;
    bool alternateScreen = false;
    bool autoWrap = true;
    int bells = 0;
    int controlStrings = 0;
    std::string unknown; // sequences it did not understand

    ScreenModel(int c, int r) : columns(c), rows(r), cells(static_cast<std::size_t>(c * r)) {}

    TerminalCell& At(int c, int r) { return cells[static_cast<std::size_t>(r * columns + c)]; }
    const TerminalCell& At(int c, int r) const {
        return cells[static_cast<std::size_t>(r * columns + c)];
    }

    void Rendition(const std::vector<int>& p) {
        for (std::size_t i = 0; i < p.size(); ++i) {
            const int n = p[i];
            if (n == 0)
                pen = TerminalCell{};
            else if (n == 5)
                pen.blink = true;
            else if (n == 25)
                pen.blink = false;
            else if (n == 4)
                pen.underline = true;
            else if (n == 24)
                pen.underline = false;
            else if (n == 39)
                pen.foreground = DefaultColour;
            else if (n == 49)
                pen.background = DefaultColour;
            else if (n >= 30 && n <= 37)
                pen.foreground = static_cast<TerminalColour>(n - 30);
            else if (n >= 90 && n <= 97)
                pen.foreground = static_cast<TerminalColour>(n - 90 + 8);
            else if (n >= 40 && n <= 47)
                pen.background = static_cast<TerminalColour>(n - 40);
            else if (n >= 100 && n <= 107)
                pen.background = static_cast<TerminalColour>(n - 100 + 8);
            else if ((n == 38 || n == 48) && i + 4 < p.size() && p[i + 1] == 2) {
                const TerminalColour rgb =
                    static_cast<TerminalColour>((p[i + 2] << 16) | (p[i + 3] << 8) | p[i + 4]);
                (n == 38 ? pen.foreground : pen.background) = rgb;
                i += 4;
            } else if ((n == 38 || n == 48) && i + 2 < p.size() && p[i + 1] == 5) {
                // An index of the 256 colours is kept as that index.
                (n == 38 ? pen.foreground : pen.background) = static_cast<TerminalColour>(p[i + 2]);
                i += 2;
            } else {
                unknown += "m" + std::to_string(n);
            }
        }
    }

    void Control(const std::string& params, char final) {
        std::vector<int> p;
        int n = 0;
        bool any = false;
        for (char ch : params) {
            if (ch >= '0' && ch <= '9')
                n = n * 10 + (ch - '0'), any = true;
            else if (ch == ';')
                p.push_back(n), n = 0, any = true;
        }
        if (any) p.push_back(n);
        const bool set = final == 'h';
        if (final == 'H') {
            row = (p.size() > 0 ? p[0] : 1) - 1;
            column = (p.size() > 1 ? p[1] : 1) - 1;
        } else if (final == 'm') {
            Rendition(p.empty() ? std::vector<int>{0} : p);
        } else if (final == 'J' && params == "2") {
            for (TerminalCell& cell : cells)
                cell = TerminalCell{' ', DefaultColour, pen.background};
        } else if (params == "?25" && (set || final == 'l')) {
            cursorVisible = set;
        } else if (params == "?1049" && (set || final == 'l')) {
            alternateScreen = set;
        } else if (params == "?7" && (set || final == 'l')) {
            autoWrap = set;
        } else if (final == 'q') {
            // cursor style: not shown in the model
        } else {
            unknown += params + final;
        }
    }

    // Bytes may stop in the middle of a sequence or a character (a pty
    // read cut them there): the rest is left for a later call on the whole.
    void Apply(const std::string& bytes) {
        for (std::size_t i = 0; i < bytes.size();) {
            const unsigned char c = static_cast<unsigned char>(bytes[i]);
            if (c == 0x1b && i + 1 < bytes.size() && bytes[i + 1] == '[') {
                std::size_t j = i + 2;
                std::string params;
                while (j < bytes.size() && (bytes[j] < 0x40 || bytes[j] > 0x7e))
                    params += bytes[j++];
                if (j == bytes.size()) return;
                Control(params, bytes[j]);
                i = j + 1;
                continue;
            }
            // The character set of G0: the line-drawing set or ASCII.
            if (c == 0x1b && i + 1 < bytes.size() && bytes[i + 1] == '(') {
                if (i + 2 >= bytes.size()) return;
                if (bytes[i + 2] == '0') {
                    lineDrawing = true;
                    ++lineDrawingIns;
                } else if (bytes[i + 2] == 'B') {
                    lineDrawing = false;
                    ++lineDrawingOuts;
                } else {
                    unknown += std::string("(") + bytes[i + 2];
                }
                i += 3;
                continue;
            }
            // Control strings (pictures, the front end's questions) draw no cells here.
            if (c == 0x1b && i + 1 < bytes.size() && (bytes[i + 1] == '_' || bytes[i + 1] == 'P')) {
                const std::size_t end = bytes.find("\x1b\\", i + 2);
                if (end == std::string::npos) return;
                ++controlStrings;
                i = end + 2;
                continue;
            }
            if (c == 0x07 || c == 0x18) {
                if (c == 0x07) ++bells;
                ++i;
                continue;
            }
            if (c == '\r' || c == '\n') { // lines written on the terminal's own screen
                if (c == '\r')
                    column = 0;
                else
                    NewLine();
                ++i;
                continue;
            }
            // One character: UTF-8, or one byte of the set.
            char32_t u = c;
            const std::size_t extra = charset != TerminalCharset::Utf8 ? 0
                                      : c >= 0xF0                      ? 3
                                      : c >= 0xE0                      ? 2
                                      : c >= 0xC0                      ? 1
                                                                       : 0;
            if (i + extra >= bytes.size()) return;
            if (extra) u = c & (0x3F >> extra);
            for (std::size_t k = 1; k <= extra; ++k)
                u = (u << 6) | (bytes[i + k] & 0x3F);
            i += 1 + extra;
            if (u < 0x20) {
                unknown += "ctl" + std::to_string(u);
                continue;
            }
            if (charset != TerminalCharset::Utf8 && c >= 0x80) {
                // ASCII has nothing there, and 0x80..0x9F are controls in every 8859 set.
                if (charset == TerminalCharset::Ascii || c < 0xA0) {
                    unknown += "byte" + std::to_string(c);
                    continue;
                }
                u = LatinCharacter(c, charset == TerminalCharset::Latin9);
            }
            if (lineDrawing && u < 0x80) u = DecSpecialGraphic(static_cast<unsigned char>(u));
            TerminalCell cell = pen;
            cell.glyph = u;
            if (row < rows && column < columns) At(column, row) = cell;
            if (column < columns - 1) ++column; // no automatic wrap
        }
    }

    void NewLine() {
        if (row < rows - 1) {
            ++row;
            return;
        }
        cells.erase(cells.begin(), cells.begin() + columns);
        cells.resize(static_cast<std::size_t>(columns * rows));
    }

    // What the user sees of a cell: a blank shows no foreground colour.
    static TerminalCell Seen(TerminalCell cell) {
        if (cell.glyph == U' ' && !cell.underline) cell.foreground = 0;
        return cell;
    }

    // A row as UTF-8 text.
    std::string Row(int r) const {
        std::string text;
        for (int c = 0; c < columns; ++c)
            AppendUtf8(text, At(c, r).glyph);
        return text;
    }

    // The text is on the screen, on one row, as the user reads it.
    bool Shows(const std::string& text) const {
        for (int r = 0; r < rows; ++r)
            if (Row(r).find(text) != std::string::npos) return true;
        return false;
    }
};

// The colours of a cell's upper and lower half as a picture shows them.
struct CellHalves {
    TerminalColour top, bottom;
};
inline CellHalves HalvesOf(const TerminalCell& cell) {
    if (cell.glyph == U'\u2580') return {cell.foreground, cell.background};
    if (cell.glyph == U'\u2584') return {cell.background, cell.foreground};
    if (cell.glyph == U'\u2588') return {cell.foreground, cell.foreground};
    return {cell.background, cell.background};
}
