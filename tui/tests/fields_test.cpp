/*
 * These tests drive the data fields, the number conversions and the message, question and input
 * boxes with queued keys, then compare screen cells, attributes, cursor and bell count with exact
 * values. Press and Type queue keys before the call under test; a KeyScript feeds them while the
 * call runs, and each Look in it yields a snapshot of that moment. The script matters for the
 * message and question boxes, which discard keys typed before they open. Expected columns follow
 * from the window or text width, so a change of layout moves many of them together.
 */
#include "tui/fields.h"

#include <vector>

#include "kit_test.h"

namespace {

// Vortle's settings window and its Average field: value cells 33 to 36 of row 11.
constexpr int ValueColumn = 33;
constexpr int FieldRow = 11;

// Every test gets an open window to draw in. The ASSERT in SetUp is fatal, so a failed OpenWindow
// skips the test body instead of letting it check a screen without the window.
class DataFields : public KitTest {
  protected:
    void SetUp() override {
        KitTest::SetUp();
        bool ok = false;
        OpenWindow(10, 8, 60, 12, DoubleFrame, 14, 6, 2, ok, window);
        ASSERT_TRUE(ok);
    }
    void TearDown() override {
        HideWindow(window);
        FreeWindow(window);
    }
    // The label's 17 characters fill columns 15 to 31, column 32 is a blank and the value starts
    // at 33. The colours make 0x6E for the label (14 on 6) and 0x1E for the value (14 on 1).
    void Field(const FieldValue& value, uint8_t width = 4, bool show = true) {
        InitField(3, 3, "Average Length:  ", 14, 6, 14, 1, width, show, value, field);
    }
    // Reads the screen, not the field's record, so tests check both what is shown and what is
    // stored.
    std::string Value(int count = 4) const { return ScreenText(ValueColumn, FieldRow, count); }

    PopupWindow window{};
    DataField field{};
};

// A real gets three decimals except 0, which is a bare "0"; a text of 50 characters comes back
// shortened.
TEST_F(DataFields, ValueTextsFollowTheKind) {
    struct Case {
        FieldValue value;
        const char* text;
    };
    const Case cases[] = {
        {RealValue(0), "0"},
        {RealValue(2.5), "2.500"},
        {RealValue(-1.25), "-1.250"},
        {IntegerValue(1536), "1536"},
        {IntegerValue(-32768), "-32768"},
        {IntegerValue(0), "0"},
        {YesNoValue(true), "YES"},
        {YesNoValue(false), "NO"},
        {TrueFalseValue(true), "TRUE"},
        {TrueFalseValue(false), "FALSE"},
        {TextValue(String255(std::string(50, 'x'))), "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FieldValueText(c.value).Str(), c.text);
}

TEST_F(DataFields, FieldShowsItsLabelABlankAndTheValue) {
    Field(IntegerValue(1536));
    EXPECT_EQ(ScreenText(15, FieldRow, 17), "Average Length:  ");
    EXPECT_EQ(ScreenAttribute(15, FieldRow), 0x6E);
    EXPECT_EQ(ScreenText(32, FieldRow, 6), " 1536 ");
    // The value colour covers the blank before the value as well as its four cells; column 37 is
    // back in the label's colour.
    for (int column = 32; column <= 36; ++column)
        EXPECT_EQ(ScreenAttribute(column, FieldRow), 0x1E);
    EXPECT_EQ(ScreenAttribute(37, FieldRow), 0x6E);

    // With show false the value stays off the screen, but its area is still blanked and coloured.
    Field(IntegerValue(1536), 4, false);
    EXPECT_EQ(ScreenText(32, FieldRow, 5), "     ");
    EXPECT_EQ(ScreenAttribute(36, FieldRow), 0x1E);
}

// The 5 is refused because four digits fill the field. Three Rights reach the 6, Del leaves "153"
// and the 7 makes "1537".
TEST_F(DataFields, NumberIsEditedInPlace) {
    Field(IntegerValue(1536));
    KeyScript script;
    script << Look() << Plain('5') << Right << Right << Right << Del << Plain('7') << Enter;
    // Bells() is a running count, so tests compare the difference across the call.
    const uint32_t bells = Bells();
    FieldValue result;
    const auto looks = script.Run([&] { result = EditField(field); });
    // Editing starts on the 1 with a block cursor.
    EXPECT_EQ(looks[0].cursorColumn, ValueColumn);
    EXPECT_EQ(looks[0].cursorRow, FieldRow);
    EXPECT_EQ(looks[0].cursorShape, 0x000C);
    EXPECT_EQ(result.integer, 1537);
    EXPECT_EQ(FieldValueOf(field).integer, 1537);
    EXPECT_EQ(Value(), "1537");
    EXPECT_EQ(Bells() - bells, 1u); // the digit typed into the full field
    // The cursor shape from before the edit is back once EditField returns.
    EXPECT_EQ(TheMachine().cursorShape, 0x0607);
}

// Enter on "12x4" does not end the edit: it rings once and puts the cursor on the x, the third
// character. Del and 3 then replace it in place, giving 1234, which the second Enter accepts.
TEST_F(DataFields, BadNumberKeepsTheUserOnTheFirstBadCharacter) {
    Field(IntegerValue(1536));
    KeyScript script;
    script << Del << Del << Del << Del << Then("12x4") << Enter << Look() << Del << Plain('3')
           << Enter;
    const uint32_t bells = Bells();
    const auto looks = script.Run([&] { EditField(field); });
    ASSERT_EQ(looks.size(), 1u);
    EXPECT_EQ(looks[0].Text(ValueColumn, FieldRow, 4), "12x4");
    EXPECT_EQ(looks[0].cursorColumn, ValueColumn + 2);
    EXPECT_EQ(Bells() - bells, 1u);
    EXPECT_EQ(FieldValueOf(field).integer, 1234);
    EXPECT_EQ(Value(), "1234");
}

// "1e300" is well formed but too large for the field's real type. The position reported is that of
// the e, so the cursor stands one cell after the start; Esc then brings back 2.5.
TEST_F(DataFields, ARealBeyondTheRealRangeRingsWithTheCursorOnItsExponent) {
    Field(RealValue(2.5), 5);
    // These cells lie past the value area and the blank after it; comparing them later shows that
    // the edit did not write beyond its own area.
    const std::string beside = ScreenText(ValueColumn + 6, FieldRow, 10);
    KeyScript script;
    script << Del << Del << Del << Del << Del << Then("1e300") << Enter << Look() << Esc;
    const uint32_t bells = Bells();
    const auto looks = script.Run([&] { EditField(field); });
    ASSERT_EQ(looks.size(), 1u);
    EXPECT_EQ(looks[0].Text(ValueColumn, FieldRow, 6), "1e300 ");
    EXPECT_EQ(looks[0].cursorColumn, ValueColumn + 1);
    EXPECT_EQ(Bells() - bells, 1u);
    EXPECT_DOUBLE_EQ(FieldValueOf(field).real, 2.5);
    EXPECT_EQ(ScreenText(ValueColumn, FieldRow, 6), "2.500 ");
    EXPECT_EQ(ScreenText(ValueColumn + 6, FieldRow, 10), beside);
}

TEST_F(DataFields, ALargeRealIsDrawnWithinItsValueArea) {
    const std::string beside = ScreenText(ValueColumn + 6, FieldRow, 12);
    Field(RealValue(123456789.25), 5);
    // Seven cells from column 32: the blank before, the five digits that fit the width and the
    // blank after. The remaining digits are not drawn.
    EXPECT_EQ(ScreenText(ValueColumn - 1, FieldRow, 7), " 12345 ");
    EXPECT_EQ(ScreenText(ValueColumn + 6, FieldRow, 12), beside);
}

// The value is replaced directly in the field and redrawn with DrawField, with no new InitField
// between, so the redraw itself has to clear what the earlier value left.
TEST_F(DataFields, ARedrawClearsWhatALongerValueCoveredBeforeIt) {
    struct Case {
        FieldValue before, after;
        uint8_t width;
        const char* shown; // from the blank before the value, 12 cells
    };
    const Case cases[] = {
        {IntegerValue(12345), IntegerValue(222), 4, " 222        "},
        {IntegerValue(-32768), IntegerValue(7), 4, " 7          "},
        {TextValue("a long text"), TextValue("ab"), 4, " ab         "},
        {TrueFalseValue(false), YesNoValue(true), 3, " YES        "},
    };
    // The longest first value, "a long text", has 11 characters and can reach column 43. These
    // cells start at 44 and must stay untouched.
    const std::string beside = ScreenText(ValueColumn + 11, FieldRow, 10);
    for (const Case& c : cases) {
        Field(c.before, c.width);
        field.value = c.after;
        DrawField(field);
        EXPECT_EQ(ScreenText(ValueColumn - 1, FieldRow, 12), c.shown);
        // The value area keeps its colour, what lay past it goes back to the label's.
        std::string colours;
        // Cell 0 is the blank before the value, so width + 1 cells keep 1E: at width 4 that is
        // five of the twelve, and the other seven are 6E.
        for (int i = 0; i < 12; ++i)
            colours += std::string(i == 0 ? "" : " ") + (i <= c.width ? "1E" : "6E");
        EXPECT_EQ(ScreenAttributes(ValueColumn - 1, FieldRow, 12), colours);
    }
    EXPECT_EQ(ScreenText(ValueColumn + 11, FieldRow, 10), beside);
}

// The refused Enter must not store anything, so the Esc after it still finds 1536. Reading five
// cells also shows that nothing is left behind the value.
TEST_F(DataFields, OldValueStaysUntilANumberIsEntered) {
    Field(IntegerValue(1536));
    Press({Del, Del, Del, Del});
    Type("12x4");
    Press({Enter, Esc});
    EditField(field);
    EXPECT_EQ(FieldValueOf(field).integer, 1536);
    EXPECT_EQ(Value(5), "1536 ");
}

TEST_F(DataFields, EscOrAnEmptiedNumberBringsTheOldTextBack) {
    // Three ways to give up a number: Esc after changes, Enter on a field emptied with Del, and
    // the same emptied mostly with Backspace. In the last, three Rights reach the 6, Del removes
    // it and the Backspaces take the 3, 5 and 1.
    const std::vector<std::vector<Key>> ways = {
        {Del, Del, Plain('9'), Esc},
        {Del, Del, Del, Del, Enter},
        {Right, Right, Right, Del, Backspace, Backspace, Backspace, Enter},
    };
    for (const auto& keys : ways) {
        Field(IntegerValue(1536));
        Press(keys);
        EXPECT_EQ(EditField(field).integer, 1536);
        EXPECT_EQ(Value(), "1536");
        // No key left over means the edit ended on the last key of the list and not before it.
        EXPECT_FALSE(KeyWaiting());
    }
}

// Unlike a number, an empty text is a valid value and Enter stores it. In the second half the d is
// appended to "abc", and Esc drops it again.
TEST_F(DataFields, TextFieldTakesAnEmptiedText) {
    Field(TextValue("abc"), 10);
    Press({Del, Del, Del, Enter});
    EXPECT_EQ(EditField(field).text, "");
    Field(TextValue("abc"), 10);
    Press({Right, Right, Right, Plain('d'), Esc});
    EXPECT_EQ(EditField(field).text, "abc");
}

// The conversion reports position 5, one past the text, but the field has only four cells. The
// cursor therefore goes to the fourth, on the e, where Del can remove it and Enter accepts "1.5".
TEST_F(DataFields, TextEndingTooEarlyInAFullFieldCanStillBeCorrected) {
    // "1.5e" fills the field and wants an exponent after its last character.
    Field(RealValue(0));
    KeyScript script;
    script << Del << Then("1.5e") << Enter << Look() << Del << Enter;
    const uint32_t bells = Bells();
    const auto looks = script.Run([&] { EditField(field); });
    ASSERT_EQ(looks.size(), 1u);
    EXPECT_EQ(looks[0].cursorColumn, ValueColumn + 3);
    EXPECT_EQ(Bells() - bells, 1u);
    EXPECT_DOUBLE_EQ(FieldValueOf(field).real, 1.5);
    // The accepted text stays as typed; it is not rewritten with three decimals.
    EXPECT_EQ(Value(5), "1.5  ");
}

TEST_F(DataFields, TextLongerThanTheFieldIsKeptWhole) {
    // 45 characters in a field of 10: the editor cannot take it, and the
    // field must not come back with the text cut to what it can show.
    const std::string long_(45, 'k');
    Field(TextValue(String255(long_)), 10);
    Press({Plain('x'), Enter});
    EXPECT_EQ(EditField(field).text, long_);
    // Discards any keys the edit did not read, as the test makes no claim about whether it took
    // them.
    ClearKeyboard();
}

// One run of a boolean field: its starting value, the keys, and the expected cells, result and
// number of bells.
struct BooleanCase {
    const char* name;
    FieldValue value;
    std::vector<Key> keys;
    const char* shown; // the value cells afterwards
    bool result;
    uint32_t bells;
};

// A matching letter ends the edit without Enter, so those cases have a single key. A refused key
// rings and leaves the edit open, so those cases need Enter or Esc after it.
TEST_F(DataFields, BooleanFieldsTakeASingleKey) {
    const BooleanCase cases[] = {
        {"N on YES", YesNoValue(true), {Plain('N')}, "NO   ", false, 0},
        {"lower-case y on NO", YesNoValue(false), {Plain('y')}, "YES  ", true, 0},
        {"Enter keeps YES", YesNoValue(true), {Enter}, "YES  ", true, 0},
        {"Esc keeps NO", YesNoValue(false), {Esc}, "NO   ", false, 0},
        {"Z rings", YesNoValue(true), {Plain('Z'), Enter}, "YES  ", true, 1},
        // Shift+F6 has the scan code of a Y: it is refused whole, once.
        {"an extended key rings once", YesNoValue(false), {Extended(89), Enter}, "NO   ", false, 1},
        {"T on FALSE covers the E", TrueFalseValue(false), {Plain('t')}, "TRUE ", true, 0},
        {"F on TRUE", TrueFalseValue(true), {Plain('F')}, "FALSE", false, 0},
        {"Y means nothing to TRUE/FALSE",
         TrueFalseValue(true),
         {Plain('Y'), Esc},
         "TRUE ",
         true,
         1},
    };
    for (const BooleanCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Width 5 has room for "FALSE", and the five cells compared show that a shorter word
        // blanks the rest of a longer one.
        Field(c.value, 5);
        Press(c.keys);
        const uint32_t bells = Bells();
        EXPECT_EQ(EditField(field).boolean, c.result);
        EXPECT_EQ(Value(5), c.shown);
        EXPECT_EQ(Bells() - bells, c.bells);
        EXPECT_FALSE(KeyWaiting());
    }
}

// Covers both sources of the bell: keys a boolean field refuses, then in a number field a digit
// too many and an Enter on "x536". The same keys would ring with the setting on.
TEST_F(DataFields, RefusedKeysAreSilentWithoutBeepOnError) {
    Kit.BeepOnError = false;
    Field(YesNoValue(true), 5);
    Press({Plain('Z'), Extended(ScanLeft), Enter});
    const uint32_t bells = Bells();
    EditField(field);
    Field(IntegerValue(1536));
    Press({Plain('5'), Del, Plain('x'), Enter, Esc});
    EditField(field);
    EXPECT_EQ(Bells(), bells);
}

TEST_F(DataFields, NumberConversionsReportTheFirstBadCharacter) {
    struct Case {
        const char* text;
        bool ok;
        int value;
        int bad;
    };
    // Bad positions count from 1, and a text that ends too early reports one past its end: "-"
    // gives 2. "32768" gives 5, the digit that takes it beyond 16 bits, while "-32768" still fits.
    const Case integers[] = {
        {"1537", true, 1537, 0},   {"-12", true, -12, 0},       {"+7", true, 7, 0},
        {"32767", true, 32767, 0}, {"-32768", true, -32768, 0}, {"32768", false, 0, 5},
        {"12x4", false, 0, 3},     {"-", false, 0, 2},          {" 1", false, 0, 1},
        {"1.0", false, 0, 2},
    };
    for (const Case& c : integers) {
        SCOPED_TRACE(c.text);
        // Starts at a value none of the valid cases expects, so a conversion that stored nothing
        // would be noticed.
        int16_t value = -1;
        uint8_t bad = 0;
        EXPECT_EQ(ConvertInteger(c.text, value, bad), c.ok);
        // After a failure only the position is checked; what the value then holds is left open.
        if (c.ok)
            EXPECT_EQ(value, c.value);
        else
            EXPECT_EQ(bad, c.bad);
    }
    struct RealCase {
        const char* text;
        bool ok;
        double value;
        int bad;
    };
    // A number out of range is reported at its e: "-1.8e38" gives 5. With no exponent to point at,
    // the long row of digits gives 1. Too small a number is refused and not rounded to 0, but a
    // zero mantissa is valid with any exponent shown here.
    const RealCase reals[] = {
        {"2.5", true, 2.5, 0},
        {"-1e3", true, -1000, 0},
        {"+.5", true, 0.5, 0},
        {"3.", true, 3, 0},
        {"1.5e", false, 0, 5},
        {"1.5x", false, 0, 4},
        {".", false, 0, 2},
        {"1e999", false, 0, 2},
        {"1,5", false, 0, 2},
        // What a 6-byte real can hold: 0, and magnitudes from 2.9e-39 to 1.7e38.
        {"1e300", false, 0, 2},
        {"-1.8e38", false, 0, 5},
        {"1.7e38", true, 1.7e38, 0},
        {"1e-39", false, 0, 2},
        {"3e-39", true, 3e-39, 0},
        {"0e-99", true, 0, 0},
        {"200000000000000000000000000000000000000", false, 0, 1},
    };
    for (const RealCase& c : reals) {
        SCOPED_TRACE(c.text);
        double value = -1;
        uint8_t bad = 0;
        EXPECT_EQ(ConvertReal(c.text, value, bad), c.ok);
        if (c.ok)
            EXPECT_DOUBLE_EQ(value, c.value);
        else
            EXPECT_EQ(bad, c.bad);
    }
}

// No window is opened here; each dialog draws its own box on the fixture's screen.
class Dialogs : public KitTest {};

// The box is 6 columns wider than its text: 20 + 6 = 26, centred as columns 28 to 53. From the
// left come a margin, the frame at 29, a margin, and the text from 31 to 50. The second Look,
// after three other keys, shows that the box is still open and unchanged.
TEST_F(Dialogs, MessageBoxIsCentredAndWaitsForEsc) {
    const std::string before = ScreenDump();
    KeyScript script;
    script << Look() << Plain('x') << Enter << Space << Look() << Esc;
    const auto looks = script.Run([] { MessageBox(10, 0, 9, "twenty characters!!!"); });
    ASSERT_EQ(looks.size(), 2u);
    const Snapshot& s = looks[0];
    EXPECT_EQ(s.Text(28, 12, 3), " \xBA "); // margin, frame, margin
    EXPECT_EQ(s.Character(29, 11), 0xC9);
    EXPECT_EQ(s.Character(52, 13), 0xBC);
    EXPECT_EQ(s.Text(53, 12, 1), " ");
    // The margin outside the frame has the box's text colours (10 on 0), while column 54 keeps the
    // screen's 0x07.
    EXPECT_EQ(s.Attribute(28, 11), 0x0A);
    EXPECT_EQ(s.Attribute(53, 13), 0x0A);
    EXPECT_EQ(s.Attribute(54, 12), 0x07);
    EXPECT_EQ(s.Attribute(29, 11), 0x09);
    EXPECT_EQ(s.Text(31, 12, 20), "twenty characters!!!");
    EXPECT_EQ(s.Attribute(31, 12), 0x0A);
    // The "<ESC>" hint lies on the bottom frame, ending just before the corner at column 52.
    EXPECT_EQ(s.Text(46, 13, 7), "\xCD<ESC>\xBC");
    EXPECT_EQ(s.Attribute(47, 13), 0x09);
    EXPECT_EQ(s.cursorShape, 0x0F0F);
    // Other keys change nothing.
    EXPECT_EQ(looks[1].cells, s.cells);

    // The box must put back the covered cells and the cursor shape.
    EXPECT_EQ(ScreenDump(), before);
    EXPECT_EQ(TheMachine().cursorShape, 0x0607);
}

// Covers both limits of the text area. One letter is centred in a minimum of 7 columns, making a
// window of 13; 80 characters are cut to 74, so that with the 6 extra columns the window just
// fills the screen.
TEST_F(Dialogs, MessageBoxFitsShortAndLongMessages) {
    KeyScript one;
    one << Look() << Esc;
    auto looks = one.Run([] { MessageBox(14, 4, 15, "A"); });
    EXPECT_EQ(looks[0].Character(35, 11), 0xC9); // window 34 to 46
    EXPECT_EQ(looks[0].Character(45, 11), 0xBB);
    EXPECT_EQ(looks[0].Text(37, 12, 7), "   A   ");
    EXPECT_EQ(looks[0].Attribute(37, 12), 0x4E);

    KeyScript long_;
    long_ << Look() << Esc;
    looks =
        long_.Run([] { MessageBox(14, 4, 15, String255(std::string(70, 'm') + "0123456789")); });
    EXPECT_EQ(looks[0].Character(2, 11), 0xC9); // window 1 to 80
    EXPECT_EQ(looks[0].Character(79, 11), 0xBB);
    EXPECT_EQ(looks[0].Text(74, 12, 6), "0123 \xBA"); // cut to 74: columns 4 to 77
}

// If an early Esc counted, the box would be gone before the Look. The text on the snapshot shows
// it waited for the scripted Esc.
TEST_F(Dialogs, KeyTypedBeforeTheMessageDoesNotCloseIt) {
    Press({Esc, Esc});
    KeyScript script;
    script << Look() << Esc;
    const auto looks =
        script.Run([] { MessageBox(14, 4, 15, "SORRY Printer doesn't answer (LPT1:)"); });
    ASSERT_EQ(looks.size(), 1u);
    EXPECT_EQ(looks[0].Text(23, 12, 5), "SORRY"); // 36 characters: window 20 to 61
    EXPECT_FALSE(KeyWaiting());
}

// Esc and Enter are not taken as a default answer: the box stays until a y or n arrives, in either
// case.
TEST_F(Dialogs, YesNoQuestionTakesOnlyYOrN) {
    struct Case {
        std::vector<Key> keys;
        bool answer;
    };
    const Case cases[] = {
        {{Plain('Y')}, true},      {{Plain('y')}, true},
        {{Plain('n')}, false},     {{Esc, Enter, Plain('x'), Plain('N')}, false},
        {{Esc, Plain('y')}, true},
    };
    for (const Case& c : cases) {
        KeyScript script;
        script << Look();
        for (Key k : c.keys)
            script << k;
        // Preset to the wrong answer, so a call that returned without a decision could not pass.
        bool answer = !c.answer;
        const auto looks =
            script.Run([&] { answer = AskYesNo(14, 4, 15, "FILE EXISTS: Replace?"); });
        EXPECT_EQ(answer, c.answer);
        // 21 characters: window 27 to 53, "[Y,N]" on the frame ending at 52.
        EXPECT_EQ(looks[0].Text(30, 12, 21), "FILE EXISTS: Replace?");
        EXPECT_EQ(looks[0].Text(47, 13, 5), "[Y,N]");
        EXPECT_EQ(looks[0].Attribute(47, 13), 0x4F);
        EXPECT_EQ(TheMachine().cursorShape, 0x0607);
    }
}

// Extended keys share their second byte with plain characters, so comparing that byte alone would
// mistake them for Esc, y or n. The Look after them shows that each dialog is still open.
TEST_F(Dialogs, ExtendedKeysAreNeitherEscNorAnAnswer) {
    // Alt+] has the scan code of Esc, Alt+2 that of a "y", Alt+F7 that of an "n".
    KeyScript box;
    box << Extended(27) << Look() << Esc;
    auto looks = box.Run([] { MessageBox(14, 4, 15, "SORRY!"); });
    ASSERT_EQ(looks.size(), 1u);
    // Six characters in the minimum of 7 columns leave one spare blank, which goes in front: the
    // text starts at 38, not 37.
    EXPECT_EQ(looks[0].Text(38, 12, 6), "SORRY!");

    KeyScript question;
    question << Extended(121) << Extended(110) << Look() << Plain('n');
    // An accepted extended y would leave this true; only the plain n turns it to false.
    bool answer = true;
    looks = question.Run([&] { answer = AskYesNo(14, 4, 15, "Replace?"); });
    ASSERT_EQ(looks.size(), 1u);
    EXPECT_EQ(looks[0].Text(37, 12, 8), "Replace?");
    EXPECT_FALSE(answer);
}

// The queued y would answer true. The result false shows it was discarded and the scripted n
// decided.
TEST_F(Dialogs, YesNoQuestionForgetsKeysTypedBeforeIt) {
    Press({Plain('y')});
    KeyScript script;
    script << Plain('n');
    bool answer = true;
    script.Run([&] { answer = AskYesNo(14, 4, 15, "FILE EXISTS: Replace?"); });
    EXPECT_FALSE(answer);
}

// Prompt 11, a blank and a field of 30 make 42 columns, and with 6 more a window of 48 from column
// 17 to 64. The prompt fills 20 to 30, the blank is 31 and the field 32 to 61.
TEST_F(Dialogs, InputBoxHoldsThePromptAndTheFieldOnOneLine) {
    const std::string before = ScreenDump();
    KeyScript script;
    script << Look() << Then("MY.VTL") << Enter;
    String255 answer;
    const auto looks = script.Run([&] { answer = InputText(14, 1, 7, 0, 30, "File Name: "); });
    const Snapshot& s = looks[0];
    EXPECT_EQ(s.Attribute(17, 11), 0x1E);
    EXPECT_EQ(s.Character(18, 11), 0xDA);
    EXPECT_EQ(s.Character(63, 13), 0xD9);
    EXPECT_EQ(s.Attribute(64, 12), 0x1E);
    EXPECT_EQ(s.Attribute(65, 12), 0x07);
    EXPECT_EQ(s.Attribute(16, 12), 0x07);
    EXPECT_EQ(s.Text(20, 12, 11), "File Name: ");
    EXPECT_EQ(s.Attribute(20, 12), 0x1E);
    // The blank at column 31 already has the field's colours (7 on 0), so the loop starts before
    // the first input cell.
    for (int column = 31; column <= 61; ++column)
        EXPECT_EQ(s.Attribute(column, 12), 0x07);
    EXPECT_EQ(s.Attribute(62, 12), 0x1E);
    EXPECT_EQ(s.cursorColumn, 32);
    EXPECT_EQ(s.cursorRow, 12);
    EXPECT_EQ(answer, "MY.VTL");
    EXPECT_EQ(ScreenDump(), before);
}

// Here the keys are queued before the call, since the input box does not discard them. Esc drops
// the typed "abc", and a width of 4 keeps just the first four of ten letters.
TEST_F(Dialogs, InputBoxGivesAnEmptyTextAfterEsc) {
    Type("abc");
    Press({Esc});
    EXPECT_EQ(InputText(14, 1, 7, 0, 30, "File Name: "), "");
    Type("abcdefghij");
    Press({Enter});
    EXPECT_EQ(InputText(14, 1, 7, 0, 4, "File Name: "), "abcd");
}

} // namespace
