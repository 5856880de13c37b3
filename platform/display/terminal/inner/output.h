// The output writer: turns a picture of the whole terminal (cells with
// colours, and the cursor) into the escape sequences that bring the real
// terminal from the last picture sent to this one. Only changed cells go out.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/display/frontend_settings.h"

// A colour as the terminal is told it, depending on the writer's depth: an
// ANSI colour 0..15, an index 16..255 of the 256-colour cube and grey ramp,
// or 0xRRGGBB; DefaultColour is the terminal's own.
using TerminalColour = uint32_t;
constexpr TerminalColour DefaultColour = 0xFFFFFFFFu;

// What the terminal reads its bytes as (charset.h). ISO 8859-15 is 8859-1
// with eight characters changed (the euro sign among them); every other set
// counts as ASCII, which every terminal reads alike.
enum class TerminalCharset : uint8_t { Utf8, Ascii, Latin1, Latin9 };

// Appends n in decimal, as escape sequences carry their numbers.
void AppendNumber(std::string& out, unsigned n);
// Appends the sequence that puts the cursor on a 0-based terminal cell.
void MoveTo(std::string& out, int column, int row);

struct TerminalCell {
    char32_t glyph = U' ';
    TerminalColour foreground = DefaultColour;
    TerminalColour background = DefaultColour;
    bool blink = false;
    bool underline = false;

    bool operator==(const TerminalCell&) const = default;
};

enum class CursorStyle : uint8_t { Underline, Block };

// Cells for a part of the terminal: the part that can show something (the
// text screen, a picture as big as it has detail), at an origin. The rest
// of the terminal stays blank, so a huge terminal costs no more than that part.
struct TerminalFrame {
    int columns = 0;
    int rows = 0;
    int originColumn = 0; // where the frame's first cell lies in the terminal
    int originRow = 0;
    std::vector<TerminalCell> cells; // columns * rows, row by row
    bool cursorVisible = false;
    int cursorColumn = 0; // 0-based terminal cell
    int cursorRow = 0;
    CursorStyle cursorStyle = CursorStyle::Underline;
};

// Sizes the frame and fills it with blanks in the terminal's own colours.
void ClearTerminalFrame(TerminalFrame& frame, int columns, int rows);
// The same for a frame of at most maxColumns x maxRows in the middle of a
// terminal of columns x rows.
void ClearTerminalFrameWithin(TerminalFrame& frame, int columns, int rows, int maxColumns,
                              int maxRows);
TerminalCell& CellAt(TerminalFrame& frame, int column, int row);
const TerminalCell& CellAt(const TerminalFrame& frame, int column, int row);

struct TerminalWriter {
    ColourDepth depth = ColourDepth::Ansi16;
    bool cursorStyles = false; // the terminal takes DECSCUSR
    TerminalCharset charset = TerminalCharset::Utf8;
    // What the terminal shows now, as far as this writer knows.
    TerminalFrame shown;
    bool shownValid = false; // false: the next frame clears and redraws all
    bool cursorShapeKnown = false;
};

// Forget what the terminal shows (after a resize or anything that may have
// scribbled on it): the next frame is drawn in full.
void InvalidateTerminalWriter(TerminalWriter& writer);

// Appends to out what changes the terminal from the frame shown to this
// one, and remembers it as shown. Appends nothing when nothing changed.
void WriteFrameChanges(TerminalWriter& writer, const TerminalFrame& frame, std::string& out);

// The frame as lines of text for the terminal's own screen, where it stays
// above the shell's prompt: each row from its first column, in its colours,
// without the blank cells that end it (blanks in the terminal's colours or
// in blankBackground); the blank rows at the bottom are left out.
void WriteFrameAsLines(const TerminalFrame& frame, ColourDepth depth,
                       TerminalColour blankBackground, std::string& out,
                       TerminalCharset charset = TerminalCharset::Utf8);

// The sequences that take the terminal over and give it back. The reset
// text is built once so a signal handler can write it as it is.
// With keyboardProtocol, the kitty keyboard protocol's escape codes told
// apart (Esc as CSI 27 u) while the terminal is held. With lineDrawing (a
// charset that draws frames with the line-drawing set) the give-back
// switches that set out, whatever a frame cut off by a signal left in.
std::string TerminalTakeOverSequence(bool keyboardProtocol = false);
std::string TerminalGiveBackSequence(bool cursorStyles, bool keyboardProtocol = false,
                                     bool lineDrawing = false);
