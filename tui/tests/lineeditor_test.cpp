/*
 * Drives a one-line text editor with queued keystrokes and checks the text, status, cursor and
 * bell count it leaves. Edit is the usual path: it paints the text in the field, queues the keys,
 * runs EditLine to its end and gathers the result. The keys must be queued before EditLine is
 * called and have to include one that ends the edit, Enter or the exit key, except where the start
 * checks return at once. Tests that need another screen, string size or position call EditLine
 * themselves.
 */
#include "tui/lineeditor.h"

#include <vector>

#include "kit_test.h"

namespace {

constexpr uint8_t FieldColumn = 10;
constexpr uint8_t FieldRow = 5;
constexpr uint8_t FieldAttribute = 0x1E;

struct Edited {
    std::string text;
    // 0 after Enter or a refused position, 2 after the exit key, 1 when the text was too long for
    // the field at the start.
    uint8_t status;
    int cursorColumn; // 1-based screen column after the edit
    uint32_t bells;
};

struct EditSetup {
    const char* text;
    uint8_t width;
    uint8_t start = 1;
    uint8_t exitKey = KeyEsc;
    bool exitIsPlain = true;
    // U turns typed letters into capitals, l into small ones; X leaves them as typed.
    char caseMode = 'X';
};

Edited Edit(const EditSetup& setup, const std::vector<Key>& keys) {
    ShortString<41> text = setup.text;
    WriteStringAt(text, FieldColumn, FieldRow, FieldAttribute);
    Press(keys);
    // Bells is a running count, so the result is the difference across this one edit.
    const uint32_t bells = Bells();
    EditLine(text, FieldColumn, FieldRow, FieldAttribute, setup.width, setup.start, setup.exitKey,
             setup.exitIsPlain, setup.caseMode);
    return {text.Str(), Kit.ScreenStatus, VideoReadCursor(0).column + 1, Bells() - bells};
}

class LineEditor : public KitTest {};

struct WordCase {
    const char* name;
    uint8_t width;
    uint8_t start;
    std::vector<Key> keys;
    int position; // where the cursor rests, 1-based in the text
};

TEST_F(LineEditor, WordMovesStopAtTheEndsOfWords) {
    // In abc def the space is position 4, d is 5, and 8 is the cell after f. A field 7 wide has no
    // such cell, so there the second move rests on f at 7.
    const WordCase cases[] = {
        {"Ctrl+Right to the space after the word", 10, 1, {CtrlRight}, 4},
        {"from inside a word", 10, 2, {CtrlRight}, 4},
        {"from the space past the next word", 10, 1, {CtrlRight, CtrlRight}, 8},
        {"a full text ends on its last character", 7, 1, {CtrlRight, CtrlRight}, 7},
        {"Ctrl+Left to the start of the word", 10, 8, {CtrlLeft}, 5},
        {"and on to the start of the text", 10, 8, {CtrlLeft, CtrlLeft}, 1},
        {"from inside a word back to its start", 10, 6, {CtrlLeft}, 5},
    };
    for (const WordCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Key> keys = c.keys;
        keys.push_back(Enter);
        const Edited e = Edit({"abc def", c.width, c.start}, keys);
        // Position 4, for example, is screen column 10 + 4 - 1 = 13.
        EXPECT_EQ(e.cursorColumn, FieldColumn + c.position - 1);
        EXPECT_EQ(e.bells, 0u);
    }
}

TEST_F(LineEditor, TypingInsertsAtTheWordMove) {
    EXPECT_EQ(Edit({"abc def", 10, 1}, {CtrlRight, Plain('#'), Enter}).text, "abc# def");
    EXPECT_EQ(Edit({"abc def", 10, 8}, {CtrlLeft, CtrlLeft, Plain('#'), Enter}).text, "#abc def");
}

TEST_F(LineEditor, FullTextRefusesTypingAndKeepsTheCursorInTheField) {
    // The cursor sits on d, the last cell of the field: x has no room, and neither Right nor
    // Ctrl+Right can go further, which makes three bells.
    const Edited e = Edit({"abcd", 4, 4}, {Plain('x'), Right, CtrlRight, Enter});
    EXPECT_EQ(e.text, "abcd");
    EXPECT_EQ(e.bells, 3u);
    EXPECT_EQ(e.cursorColumn, FieldColumn + 3);
    EXPECT_EQ(ScreenText(FieldColumn, FieldRow, 5), "abcd ");

    // The character that fills the field leaves the cursor on it.
    const Edited filled = Edit({"abc", 4, 4}, {Plain('d'), Plain('e'), Enter});
    EXPECT_EQ(filled.text, "abcd");
    EXPECT_EQ(filled.cursorColumn, FieldColumn + 3);
    EXPECT_EQ(filled.bells, 1u);
}

struct RefusalCase {
    const char* name;
    const char* text;
    uint8_t start;
    Key key;
};

TEST_F(LineEditor, RefusedKeysRingOnlyWhileBeepOnError) {
    const RefusalCase cases[] = {
        {"Backspace at the first column", "abc", 1, Backspace},
        {"Del after the last character", "abc", 4, Del},
        {"Left at the first column", "abc", 1, Left},
        {"Ctrl+Left at the first column", "abc", 1, CtrlLeft},
        {"Right on an empty text", "", 1, Right},
        {"Ctrl+Right after the last character", "abc", 4, CtrlRight},
        {"a control character", "abc", 2, Plain(1)},
    };
    for (bool beep : {true, false}) {
        for (const RefusalCase& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (beep ? " with the bell" : " silently"));
            Kit.BeepOnError = beep;
            const Edited e = Edit({c.text, 10, c.start}, {c.key, Enter});
            EXPECT_EQ(e.text, c.text);
            EXPECT_EQ(e.bells, beep ? 1u : 0u);
            EXPECT_EQ(e.cursorColumn, FieldColumn + c.start - 1);
        }
    }
}

TEST_F(LineEditor, OtherExtendedKeysAreIgnoredWithoutABell) {
    // Insertion is the only mode: Ins changes nothing, nor do Home, End or F1.
    const Edited e = Edit({"abc", 10, 2}, {Extended(ScanIns), Extended(ScanHome), Extended(ScanEnd),
                                           Extended(ScanF1), Plain('x'), Enter});
    EXPECT_EQ(e.text, "axbc");
    EXPECT_EQ(e.bells, 0u);
    EXPECT_EQ(e.cursorColumn, FieldColumn + 2);
}

TEST_F(LineEditor, DeletingRedrawsTheRestAndBlanksTheOldEnd) {
    // Del removes c under the cursor, which stays at position 3; the text is one shorter, so its
    // old sixth cell must be blanked.
    Edited e = Edit({"abcdef", 10, 3}, {Del, Enter});
    EXPECT_EQ(e.text, "abdef");
    EXPECT_EQ(ScreenText(FieldColumn, FieldRow, 7), "abdef  ");
    EXPECT_EQ(e.cursorColumn, FieldColumn + 2);

    e = Edit({"abcdef", 10, 3}, {Backspace, Enter});
    EXPECT_EQ(e.text, "acdef");
    EXPECT_EQ(ScreenText(FieldColumn, FieldRow, 7), "acdef  ");
    EXPECT_EQ(e.cursorColumn, FieldColumn + 1);

    // Start 9 is inside the field but past the text, so editing begins at position 3; two
    // Backspaces then empty the text.
    e = Edit({"ab", 10, 9}, {Backspace, Backspace, Plain('z'), Enter});
    EXPECT_EQ(e.text, "z");
}

TEST_F(LineEditor, InsertingRewritesOnlyFromTheNewCharacter) {
    WriteCellRun(' ', 'H', FieldColumn, FieldRow, 10, 0x07);
    ShortString<41> text = "abc";
    // The screen shows something else before the change: it stays.
    WriteStringAt("Zbc", FieldColumn, FieldRow, 0x07);
    Press({Right, Plain('X'), Enter});
    // EditLine is called directly because Edit would first paint the real text over the Z.
    EditLine(text, FieldColumn, FieldRow, FieldAttribute, 10, 1, KeyEsc, true, 'X');
    EXPECT_EQ(text, "aXbc");
    EXPECT_EQ(ScreenText(FieldColumn, FieldRow, 5), "ZXbc ");
    EXPECT_EQ(ScreenAttribute(FieldColumn, FieldRow), 0x07);
    // The cells from the inserted X to the shifted c, columns 11 to 13, were rewritten in the
    // field's attribute; column 10 was not touched.
    EXPECT_EQ(ScreenAttribute(FieldColumn + 1, FieldRow), FieldAttribute);
    EXPECT_EQ(ScreenAttribute(FieldColumn + 3, FieldRow), FieldAttribute);
}

TEST_F(LineEditor, EnterAndTheExitKeyEndTheEdit) {
    Edited e = Edit({"ab", 10, 3}, {Plain('c'), Esc});
    EXPECT_EQ(e.status, 2);
    EXPECT_EQ(e.text, "abc");

    e = Edit({"ab", 10, 3}, {Plain('c'), Enter});
    EXPECT_EQ(e.status, 0);
    EXPECT_EQ(e.text, "abc");

    // An exit key given as a scan code: F10, while a plain D is typed.
    e = Edit({"", 10, 1, ScanF10, false}, {Plain(ScanF10), Extended(ScanF10)});
    // ScanF10 has the same value as the letter D, so exitIsPlain alone tells the two keys apart.
    EXPECT_EQ(e.status, 2);
    EXPECT_EQ(e.text, "D");
    EXPECT_FALSE(KeyWaiting());
}

TEST_F(LineEditor, CaseModeChangesTypedLettersAfterTheExitKeyTest) {
    EXPECT_EQ(
        Edit({"", 10, 1, KeyEsc, true, 'U'}, {Plain('a'), Plain('B'), Plain('1'), Enter}).text,
        "AB1");
    EXPECT_EQ(
        Edit({"", 10, 1, KeyEsc, true, 'l'}, {Plain('a'), Plain('B'), Plain('1'), Enter}).text,
        "ab1");
    EXPECT_EQ(Edit({"", 10, 1, KeyEsc, true, 'X'}, {Plain('a'), Plain('B'), Enter}).text, "aB");

    // The exit key is Q; a typed q is not it, even though it becomes Q.
    Edited e = Edit({"", 10, 1, 'Q', true, 'U'}, {Plain('q'), Enter});
    EXPECT_EQ(e.status, 0);
    EXPECT_EQ(e.text, "Q");
    // With q as the exit key the first key ends the edit before it can be stored, so no Enter is
    // needed.
    e = Edit({"", 10, 1, 'q', true, 'U'}, {Plain('q')});
    EXPECT_EQ(e.status, 2);
    EXPECT_EQ(e.text, "");
}

TEST_F(LineEditor, StartChecksReturnWithoutReadingAKey) {
    struct Case {
        const char* name;
        uint8_t column, row, width, start;
        const char* text;
        uint8_t status;
    };
    const Case cases[] = {
        {"text longer than the field", 10, 5, 3, 1, "abcd", 1},
        {"row 0", 10, 0, 5, 1, "ab", 0},
        {"column 0", 0, 5, 5, 1, "ab", 0},
        {"width 0", 10, 5, 0, 1, "", 0},
        {"cursor right of the field", 10, 5, 4, 9, "abcd", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case before left its x unread; without this the queue would carry it over.
        ClearKeyboard();
        Press({Plain('x')});
        ShortString<41> text = c.text;
        // A value EditLine does not set in these cases, so that a status of 0 proves it was
        // written.
        Kit.ScreenStatus = 99;
        EditLine(text, c.column, c.row, FieldAttribute, c.width, c.start, KeyEsc, true, 'X');
        EXPECT_EQ(Kit.ScreenStatus, c.status);
        EXPECT_EQ(text, c.text);
        EXPECT_TRUE(KeyWaiting());
    }
    ClearKeyboard();
    // A start beyond the text puts the cursor after it.
    EXPECT_EQ(Edit({"ab", 10, 9}, {Plain('c'), Enter}).text, "abc");
}

TEST_F(LineEditor, StartPositionZeroEditsFromTheFirstCharacter) {
    // Position 0 would put the cursor, and every edit, in front of the text.
    struct Case {
        std::vector<Key> keys;
        const char* text;
        uint32_t bells;
    };
    const Case cases[] = {
        {{Plain('x'), Enter}, "xabc", 0},
        {{Del, Enter}, "bc", 0},
        {{Backspace, Enter}, "abc", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Blanks the row between cases: the xabc of the first would leave its fourth character
        // behind the next text.
        WriteCellRun(' ', 'H', 1, FieldRow, 80, 0x07);
        const Edited e = Edit({"abc", 10, 0}, c.keys);
        EXPECT_EQ(e.text, c.text);
        EXPECT_EQ(e.bells, c.bells);
        // Reads from column 9, one before the field, so a text drawn from position 0 would show.
        // For bc the six cells are one blank, bc and three blanks.
        EXPECT_EQ(ScreenText(FieldColumn - 1, FieldRow, 6),
                  " " + e.text + std::string(5 - e.text.size(), ' '));
    }
}

TEST_F(LineEditor, NeverGrowsPastTheStringsCapacity) {
    ShortString<3> text = "ab";
    Press({Plain('c'), Plain('d'), Plain('e'), Enter});
    const uint32_t bells = Bells();
    // The field is 10 wide but the string holds 3, and the smaller limit wins: c fits, d and e
    // each ring the bell.
    EditLine(text, FieldColumn, FieldRow, FieldAttribute, 10, 3, KeyEsc, true, 'X');
    EXPECT_EQ(text, "abc");
    EXPECT_EQ(Bells() - bells, 2u);
}

} // namespace
