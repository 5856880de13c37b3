/*
 * Edits a string in the caller's own buffer and repaints the changed cells as each key arrives.
 * EditLineText reads the keys and decides whether a move or an edit is allowed; the helpers then
 * change text and cursor through one shared LineEdit without checking again. Edits take effect at
 * once, so leaving by the exit key does not take them back. The text must already be on the
 * screen, because only the cursor is placed at the start.
 */
#include "tui/lineeditor.h"

#include "platform/base/keys.h"
#include "platform/video/bios.h"
#include "tui/screen.h"

namespace {

constexpr uint8_t EditPage = 0;

struct LineEdit {
    char* text; // text[0] is position 1
    uint8_t& length;
    std::size_t capacity;
    int row;         // 0-based screen row
    int leftColumn;  // 0-based screen column of position 1
    int rightColumn; // last column of the field
    int width;
    uint8_t attribute;
    int position; // 1 .. length + 1
};

int CursorColumnOf(const LineEdit& e) {
    return e.leftColumn + e.position - 1;
}

void PlaceCursor(const LineEdit& e) {
    VideoSetCursorPosition(EditPage, static_cast<uint8_t>(e.row),
                           static_cast<uint8_t>(CursorColumnOf(e)));
}

// The BIOS writes at the cursor and does not advance it, so the cursor has to be moved to every
// cell first, and callers bring it back with PlaceCursor afterwards.
void WriteCell(const LineEdit& e, int column, char c) {
    VideoSetCursorPosition(EditPage, static_cast<uint8_t>(e.row), static_cast<uint8_t>(column));
    VideoWriteCharAttr(EditPage, static_cast<uint8_t>(c), e.attribute, 1);
}

// Cells from a position to the end of the text, one BIOS write each.
void RedrawFrom(const LineEdit& e, int position) {
    for (int p = position; p <= e.length; ++p)
        WriteCell(e, e.leftColumn + p - 1, e.text[p - 1]);
}

void Refuse() {
    if (Kit.BeepOnError) DosWriteChar(7);
}

char Character(const LineEdit& e, int position) {
    return e.text[position - 1];
}

// Needs position <= length. With "abcd" and position 2 the text becomes "acd": c and d are redrawn
// one cell further left and the fourth cell is blanked.
void DeleteAtCursor(LineEdit& e) {
    for (int p = e.position; p < e.length; ++p)
        e.text[p - 1] = e.text[p];
    --e.length;
    RedrawFrom(e, e.position);
    // The blank covers the old last character.
    WriteCell(e, e.leftColumn + e.length, ' ');
    PlaceCursor(e);
}

void InsertAtCursor(LineEdit& e, char c) {
    // The shift runs from the end down, so no character is overwritten before it has moved. It
    // writes text[length], which is why the caller first checks length against capacity.
    for (int p = e.length; p >= e.position; --p)
        e.text[p] = e.text[p - 1];
    e.text[e.position - 1] = c;
    ++e.length;
    RedrawFrom(e, e.position);
    ++e.position;
    // A text that has just become full keeps the cursor on its last character.
    if (CursorColumnOf(e) > e.rightColumn) --e.position;
    PlaceCursor(e);
}

// Goes to the start of the word before the cursor, skipping blanks first. In "ab cd" position 6
// leads to 4, and position 4 leads to 1.
void WordLeft(LineEdit& e) {
    int i = e.position - 1;
    while (i >= 1 && Character(e, i) == ' ')
        --i;
    while (i >= 1 && Character(e, i) != ' ')
        --i;
    e.position = i + 1;
}

// Stops on the blank that ends a word, not on the next word's first letter. In "ab cd" position 1
// leads to 3; from there no further word end follows, so the cursor goes to 6, or to 5 when the
// field is 5 wide.
void WordRight(LineEdit& e) {
    for (int j = e.position + 1; j <= e.length; ++j) {
        if (Character(e, j) == ' ' && Character(e, j - 1) != ' ') {
            e.position = j;
            return;
        }
    }
    e.position = e.length == e.width ? e.length : e.length + 1;
}

char ApplyCaseMode(char caseMode, uint8_t key) {
    if ((caseMode == 'U' || caseMode == 'u') && key >= 'a' && key <= 'z') key -= 'a' - 'A';
    if ((caseMode == 'L' || caseMode == 'l') && key >= 'A' && key <= 'Z') key += 'a' - 'A';
    return static_cast<char>(key);
}

} // namespace

void EditLineText(char* text, uint8_t& length, std::size_t capacity, uint8_t column, uint8_t row,
                  uint8_t attribute, uint8_t width, uint8_t startPosition, uint8_t exitKey,
                  bool exitKeyIsPlain, char caseMode) {
    Kit.ScreenStatus = EditEnded;
    if (row == 0 || column == 0 || width == 0) return;
    if (length > width) {
        Kit.ScreenStatus = EditTooLong;
        return;
    }
    LineEdit e{text,  length,    capacity,     row - 1, column - 1, column - 1 + width - 1,
               width, attribute, startPosition};
    // Position 0 would put the cursor, and every edit, in front of the text.
    if (e.position < 1) e.position = 1;
    if (e.position > length) e.position = length + 1;
    // A full field has no cell after its text: with width 3, three characters and start position 4
    // the call returns without reading a key.
    if (CursorColumnOf(e) > e.rightColumn) return;
    PlaceCursor(e);

    for (;;) {
        const uint8_t key = DosReadKey();
        if (key == 0) {
            const uint8_t scan = DosReadKey();
            if (!exitKeyIsPlain && scan == exitKey) {
                Kit.ScreenStatus = EditExitKey;
                return;
            }
            const bool atLeft = CursorColumnOf(e) == e.leftColumn;
            const bool atRight = CursorColumnOf(e) == e.rightColumn;
            const bool afterText = e.position > e.length;
            switch (scan) {
            case ScanLeft:
                if (atLeft)
                    Refuse();
                else
                    --e.position;
                break;
            case ScanRight:
                if (atRight || afterText)
                    Refuse();
                else
                    ++e.position;
                break;
            case ScanCtrlLeft:
                if (atLeft)
                    Refuse();
                else
                    WordLeft(e);
                break;
            case ScanCtrlRight:
                if (atRight || afterText)
                    Refuse();
                else
                    WordRight(e);
                break;
            case ScanDel:
                if (afterText)
                    Refuse();
                else
                    DeleteAtCursor(e);
                break;
            default:
                break;
            }
            PlaceCursor(e);
            continue;
        }
        // Tested before the case change and before Enter and Backspace, so an exit key equal to
        // one of those ends the edit with EditExitKey.
        if (exitKeyIsPlain && key == exitKey) {
            Kit.ScreenStatus = EditExitKey;
            return;
        }
        const char c = ApplyCaseMode(caseMode, key);
        if (c == KeyEnter) return;
        if (c == KeyBackspace) {
            if (CursorColumnOf(e) == e.leftColumn) {
                Refuse();
            } else {
                // Position is at most length + 1 here, so after the step back it is on a
                // character, as DeleteAtCursor needs.
                --e.position;
                DeleteAtCursor(e);
            }
        } else if (static_cast<uint8_t>(c) < 32) {
            Refuse();
        } else if (e.length == e.width || e.length >= e.capacity) {
            Refuse();
        } else {
            InsertAtCursor(e, c);
        }
    }
}
