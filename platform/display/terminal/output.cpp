#include "platform/display/terminal/inner/output.h"

#include <algorithm>

#include "platform/display/terminal/inner/charset.h"

void AppendNumber(std::string& out, unsigned n) {
    char digits[12];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n != 0);
    while (count > 0)
        out += digits[--count];
}

void MoveTo(std::string& out, int column, int row) {
    out += "\x1b[";
    AppendNumber(out, static_cast<unsigned>(row + 1));
    out += ';';
    AppendNumber(out, static_cast<unsigned>(column + 1));
    out += 'H';
}

namespace {

// The graphic rendition the terminal is in while a frame is written.
struct Pen {
    TerminalCell look; // glyph unused
    bool known = false;
};

void AppendColour(std::string& parts, TerminalColour c, ColourDepth depth, bool background) {
    if (!parts.empty()) parts += ';';
    if (c == DefaultColour) {
        parts += background ? "49" : "39";
    } else if (depth == ColourDepth::TrueColour) {
        parts += background ? "48;2;" : "38;2;";
        AppendNumber(parts, (c >> 16) & 0xFF);
        parts += ';';
        AppendNumber(parts, (c >> 8) & 0xFF);
        parts += ';';
        AppendNumber(parts, c & 0xFF);
    } else if (depth == ColourDepth::Ansi256) {
        parts += background ? "48;5;" : "38;5;";
        AppendNumber(parts, c & 0xFF);
    } else {
        const unsigned i = c & 15;
        AppendNumber(parts, (i < 8 ? (background ? 40 : 30) : (background ? 100 : 90)) + (i & 7));
    }
}

void AppendFlag(std::string& parts, bool on, const char* set, const char* reset) {
    if (!parts.empty()) parts += ';';
    parts += on ? set : reset;
}

void SetPen(Pen& pen, const TerminalCell& cell, ColourDepth depth, std::string& out) {
    std::string parts;
    if (!pen.known) {
        parts = "0";
        pen.look = TerminalCell{};
        pen.known = true;
    }
    // A blank shows no foreground, so its colour need not be sent.
    const bool foregroundShows = cell.glyph != U' ' || cell.underline;
    if (foregroundShows && cell.foreground != pen.look.foreground) {
        AppendColour(parts, cell.foreground, depth, false);
        pen.look.foreground = cell.foreground;
    }
    if (cell.background != pen.look.background) {
        AppendColour(parts, cell.background, depth, true);
        pen.look.background = cell.background;
    }
    if (cell.blink != pen.look.blink) {
        AppendFlag(parts, cell.blink, "5", "25");
        pen.look.blink = cell.blink;
    }
    if (cell.underline != pen.look.underline) {
        AppendFlag(parts, cell.underline, "4", "24");
        pen.look.underline = cell.underline;
    }
    if (parts.empty()) return;
    out += "\x1b[";
    out += parts;
    out += 'm';
}

// Terminals agree on the width of ASCII, Latin, Greek and the line and block
// characters; after anything else the next cell is placed explicitly, so a
// font that draws a symbol wide cannot shift the rest of the row. In a set
// of one byte a character every character is one cell.
bool SurelyNarrow(char32_t glyph, TerminalCharset charset) {
    return charset != TerminalCharset::Utf8 || glyph < 0x2000 ||
           (glyph >= 0x2500 && glyph <= 0x259F) ||
           (glyph >= 0x1FB00 && glyph <= 0x1FB3B); // the sextants
}

// Where an unchanged stretch of a row lies between the cursor and the next
// changed cell, sending its characters again is often shorter than a
// cursor move ("Please make" rather than "Please", a move, "make"). Only
// when they show as they are with the pen the terminal holds.
bool RewriteGap(const Pen& pen, GlyphWriter& glyphs, const TerminalFrame& f, int row, int from,
                int to, std::string& out) {
    if (!pen.known) return false;
    std::string moveText;
    MoveTo(moveText, f.originColumn + to, f.originRow + row);
    std::string gap;
    GlyphWriter gapGlyphs = glyphs;
    for (int column = from; column < to; ++column) {
        const TerminalCell cell = CellAsShown(CellAt(f, column, row), glyphs.charset);
        const TerminalCell& look = pen.look;
        const bool foregroundShows = cell.glyph != U' ' || cell.underline;
        if (!SurelyNarrow(cell.glyph, glyphs.charset) || cell.background != look.background ||
            cell.blink != look.blink || cell.underline != look.underline ||
            (foregroundShows && cell.foreground != look.foreground))
            return false;
        gapGlyphs.Append(gap, cell.glyph);
        if (gap.size() >= moveText.size()) return false;
    }
    out += gap;
    glyphs = gapGlyphs;
    return true;
}

} // namespace

void ClearTerminalFrame(TerminalFrame& frame, int columns, int rows) {
    frame.columns = columns;
    frame.rows = rows;
    frame.originColumn = 0;
    frame.originRow = 0;
    frame.cells.assign(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows),
                       TerminalCell{});
    frame.cursorVisible = false;
    frame.cursorColumn = 0;
    frame.cursorRow = 0;
    frame.cursorStyle = CursorStyle::Underline;
}

void ClearTerminalFrameWithin(TerminalFrame& frame, int columns, int rows, int maxColumns,
                              int maxRows) {
    const int c = std::max(0, std::min(columns, maxColumns));
    const int r = std::max(0, std::min(rows, maxRows));
    ClearTerminalFrame(frame, c, r);
    frame.originColumn = (columns - c) / 2;
    frame.originRow = (rows - r) / 2;
}

TerminalCell& CellAt(TerminalFrame& frame, int column, int row) {
    return frame.cells[static_cast<std::size_t>(row) * frame.columns + column];
}

const TerminalCell& CellAt(const TerminalFrame& frame, int column, int row) {
    return frame.cells[static_cast<std::size_t>(row) * frame.columns + column];
}

void InvalidateTerminalWriter(TerminalWriter& writer) {
    writer.shownValid = false;
    writer.cursorShapeKnown = false;
}

void WriteFrameChanges(TerminalWriter& w, const TerminalFrame& f, std::string& out) {
    std::string cells;
    Pen pen;
    TerminalFrame& shown = w.shown;
    bool cursorShows = shown.cursorVisible;
    if (!w.shownValid || shown.columns != f.columns || shown.rows != f.rows ||
        shown.originColumn != f.originColumn || shown.originRow != f.originRow) {
        cells = "\x1b[0m\x1b[?25l\x1b[2J";
        pen.known = true;
        cursorShows = false;
        ClearTerminalFrame(shown, f.columns, f.rows);
        shown.originColumn = f.originColumn;
        shown.originRow = f.originRow;
        w.shownValid = true;
    }

    // The cells as the terminal's charset shows them, which is what the
    // writer remembers as shown.
    GlyphWriter glyphs{w.charset};
    int atColumn = -1, atRow = -1; // where the terminal's cursor is, -1 unknown
    for (int row = 0; row < f.rows; ++row) {
        for (int column = 0; column < f.columns; ++column) {
            const TerminalCell cell = CellAsShown(CellAt(f, column, row), w.charset);
            TerminalCell& was = CellAt(shown, column, row);
            if (cell == was) continue;
            const bool gapBehind = atRow == row && atColumn >= 0 && atColumn < column;
            if ((atColumn != column || atRow != row) &&
                !(gapBehind && RewriteGap(pen, glyphs, f, row, atColumn, column, cells)))
                MoveTo(cells, f.originColumn + column, f.originRow + row);
            SetPen(pen, cell, w.depth, cells);
            glyphs.Append(cells, cell.glyph);
            was = cell;
            const bool known = column + 1 < f.columns && SurelyNarrow(cell.glyph, w.charset);
            atColumn = known ? column + 1 : -1;
            atRow = known ? row : -1;
        }
    }
    glyphs.Finish(cells);

    // The cursor is hidden while cells are drawn, so it never flickers across the screen.
    if (cursorShows && (!cells.empty() || !f.cursorVisible)) {
        out += "\x1b[?25l";
        cursorShows = false;
    }
    out += cells;
    if (f.cursorVisible) {
        const bool moved = shown.cursorColumn != f.cursorColumn || shown.cursorRow != f.cursorRow;
        if (!cells.empty() || moved || !cursorShows)
            MoveTo(out, f.originColumn + f.cursorColumn, f.originRow + f.cursorRow);
        if (w.cursorStyles && (!w.cursorShapeKnown || shown.cursorStyle != f.cursorStyle)) {
            // The PC's cursor blinks: blinking underline or blinking block.
            out += f.cursorStyle == CursorStyle::Block ? "\x1b[1 q" : "\x1b[3 q";
            w.cursorShapeKnown = true;
        }
        if (!cursorShows) out += "\x1b[?25h";
    }
    shown.cursorVisible = f.cursorVisible;
    shown.cursorColumn = f.cursorColumn;
    shown.cursorRow = f.cursorRow;
    shown.cursorStyle = f.cursorStyle;
}

void WriteFrameAsLines(const TerminalFrame& f, ColourDepth depth, TerminalColour blankBackground,
                       std::string& out, TerminalCharset charset) {
    auto blank = [&](const TerminalCell& original) {
        const TerminalCell cell = CellAsShown(original, charset);
        return cell.glyph == U' ' && !cell.underline &&
               (cell.background == blankBackground || cell.background == DefaultColour);
    };
    auto lineLength = [&](int row) {
        int length = f.columns;
        while (length > 0 && blank(CellAt(f, length - 1, row)))
            --length;
        return length;
    };
    int rows = f.rows;
    while (rows > 0 && lineLength(rows - 1) == 0)
        --rows;
    for (int row = 0; row < rows; ++row) {
        Pen pen;
        GlyphWriter glyphs{charset};
        const int length = lineLength(row);
        for (int column = 0; column < length; ++column) {
            const TerminalCell cell = CellAsShown(CellAt(f, column, row), charset);
            SetPen(pen, cell, depth, out);
            glyphs.Append(out, cell.glyph);
        }
        // The shell's lines below are read in ASCII again.
        glyphs.Finish(out);
        // The colours end with the row, so the shell's lines below keep their own.
        if (pen.known) out += "\x1b[0m";
        out += "\r\n";
    }
}

std::string TerminalTakeOverSequence(bool keyboardProtocol) {
    // Alternate screen, no automatic wrap (so the last cell of the screen
    // can be written without a scroll), cursor hidden until a frame shows it.
    std::string s = "\x1b[?1049h\x1b[?7l\x1b[?25l";
    // Escape codes told apart, pushed on the alternate screen's own stack
    // of keyboard modes, which comes after the switch.
    if (keyboardProtocol) s += "\x1b[>1u";
    return s;
}

std::string TerminalGiveBackSequence(bool cursorStyles, bool keyboardProtocol, bool lineDrawing) {
    // CAN first: a frame cut off by a signal may have left a sequence open,
    // or the line-drawing set in.
    std::string s = "\x18\x1b[0m";
    if (lineDrawing) s += LineDrawingOut;
    // Popped while still on the alternate screen that it was pushed on.
    if (keyboardProtocol) s += "\x1b[<u";
    if (cursorStyles) s += "\x1b[0 q";
    s += "\x1b[?7h\x1b[?25h\x1b[?1049l";
    return s;
}
