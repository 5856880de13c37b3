#include "tui/fields.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "platform/base/decimal.h"
#include "platform/base/keys.h"
#include "platform/machine/keyboard.h"
#include "platform/video/console.h"
#include "tui/lineeditor.h"
#include "tui/screen.h"
#include "tui/window.h"

namespace {

using FieldText = ShortString<MaxFieldWidth>;

// The longest message a box holds: 74 characters and the 6 cells of frame
// and margins fill the 80 columns.
constexpr std::size_t MaxMessageLength = 74;
constexpr std::size_t MinMessageLength = 6;
constexpr uint8_t DialogRow = 11;

uint8_t Attribute(uint8_t background, uint8_t foreground) {
    return static_cast<uint8_t>(background * 16 + foreground);
}

// The period's 6-byte real held 0 and magnitudes from 2^-129 to just under
// 2^127; a value beyond them was never a value of a real field.
bool FitsSixByteReal(double value) {
    constexpr double Smallest = 2.9387358770557188e-39;
    constexpr double Largest = 1.7014118346046923e38;
    const double magnitude = std::fabs(value);
    return magnitude == 0 || (magnitude >= Smallest && magnitude <= Largest);
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Screen place of a field's label (1-based), from the current console window.
struct FieldPlace {
    uint8_t column;
    uint8_t row;
};

FieldPlace PlaceOf(const DataField& field) {
    const WindowOrigin origin = TextWindowOrigin();
    return {static_cast<uint8_t>(field.column + origin.column),
            static_cast<uint8_t>(field.row + origin.row)};
}

void Bell() {
    if (Kit.BeepOnError) WriteChar(7);
}

// A value text from its first cell. What a longer text drawn before covered
// past the value area goes back to the field's background, the label's.
void WriteValueText(DataField& field, const String255& text, uint8_t column, uint8_t row) {
    const int areaCells = field.width + 1;
    if (field.drawnCells > areaCells) {
        const String255 blanks(std::string(field.drawnCells - areaCells, ' '));
        WriteStringAt(blanks, static_cast<uint8_t>(column + field.width), row,
                      field.labelAttribute);
    }
    WriteStringAt(text, column, row, field.valueAttribute);
    field.drawnCells = static_cast<uint8_t>(std::max<int>(areaCells, text.Length() + 1));
}

// The old value back on the screen after Esc or an emptied number.
void RedrawSaved(const FieldText& saved, uint8_t column, uint8_t row, DataField& field) {
    WriteCellRun(' ', 'H', column, row, field.width, field.valueAttribute);
    WriteValueText(field, saved, column, row);
}

void EditBoolean(DataField& field, const FieldText& saved, uint8_t column, uint8_t row) {
    const WindowOrigin origin = TextWindowOrigin();
    MoveCursor(column - origin.column, row - origin.row);
    const bool yesNo = field.value.kind == YesNoField;
    const uint8_t yes = yesNo ? 'Y' : 'T';
    const uint8_t no = yesNo ? 'N' : 'F';
    uint8_t key;
    for (;;) {
        key = ReadKey();
        if (key == 0) {
            ReadKey(); // an extended key is refused whole
            Bell();
            continue;
        }
        key = UpperCase(key);
        if (key == yes || key == no || key == KeyEnter || key == KeyEsc) break;
        Bell();
    }
    // The trailing blanks cover the last letter of the longer word shown before.
    String255 text;
    if (key == 'T')
        text = "TRUE ";
    else if (key == 'F')
        text = "FALSE";
    else if (key == 'Y')
        text = "YES";
    else if (key == 'N')
        text = "NO ";
    else
        text = saved;
    if (key == yes) field.value.boolean = true;
    if (key == no) field.value.boolean = false;
    WriteValueText(field, text, column, row);
}

void EditTextValue(DataField& field, FieldText& text, const FieldText& saved, uint8_t column,
                   uint8_t row) {
    uint8_t position = 1;
    const bool number = field.value.kind == IntegerField || field.value.kind == RealField;
    for (;;) {
        EditLine(text, column, row, field.valueAttribute, field.width, position, KeyEsc, true, 'X');
        if (Kit.ScreenStatus == EditExitKey || (text.Empty() && number)) {
            RedrawSaved(saved, column, row, field);
            return;
        }
        // A value too long for the field could not be edited at all: it stays
        // whole rather than coming back cut.
        if (Kit.ScreenStatus == EditTooLong) return;
        if (field.value.kind == TextField) {
            field.value.text = text;
            return;
        }
        uint8_t bad = 1;
        bool converted;
        if (field.value.kind == IntegerField) {
            converted = ConvertInteger(text, field.value.integer, bad);
        } else {
            converted = ConvertReal(text, field.value.real, bad);
        }
        if (converted) return;
        Bell();
        // A field the editor cannot place a cursor in would never read a key.
        if (row == 0 || column == 0 || field.width == 0) {
            RedrawSaved(saved, column, row, field);
            return;
        }
        // A text that ends too early in a full field reports the cell after
        // it, where the editor cannot go: the last character takes the cursor.
        position = bad > field.width ? field.width : bad;
    }
}

// A message cut to the box's room, or widened with blanks on both sides.
ShortString<MaxMessageLength> FitMessage(const String255& message) {
    ShortString<MaxMessageLength> fitted = message;
    if (message.Length() > MaxMessageLength) return fitted;
    while (fitted.Length() < MinMessageLength) {
        std::string padded = " " + fitted.Str() + " ";
        fitted = padded;
    }
    return fitted;
}

void DrainKeyboard() {
    while (KeyWaiting())
        ReadKey();
}

// The next key as one code: an extended key reads as 0 with its scan code
// dropped, so that Alt+] (scan 27) is not taken for Esc, nor Alt+2 (scan
// 121, a "y") for an answer.
uint8_t ReadPlainKey() {
    const uint8_t key = ReadKey();
    if (key == 0) ReadKey();
    return key;
}

// The one-line framed box of MessageBox and AskYesNo with its frame label.
bool OpenMessageWindow(PopupWindow& window, uint8_t textColour, uint8_t backgroundColour,
                       uint8_t frameColour, const String255& message, const char* frameLabel) {
    const ShortString<MaxMessageLength> fitted = FitMessage(message);
    const int length = static_cast<int>(fitted.Length());
    const uint8_t x = static_cast<uint8_t>((80 - (length + 6)) / 2 + 1);
    bool ok = false;
    OpenWindow(x, DialogRow, static_cast<uint8_t>(length + 6), 3, DoubleFrame, textColour,
               backgroundColour, frameColour, ok, window);
    if (!ok) return false;
    WriteStringAtCursor(fitted);
    WriteStringAt(frameLabel, static_cast<uint8_t>(x + length - 1), DialogRow + 2,
                  Attribute(backgroundColour, frameColour));
    return true;
}

void CloseDialogWindow(PopupWindow& window) {
    HideWindow(window);
    FreeWindow(window);
}

} // namespace

FieldValue TextValue(const String255& text) {
    FieldValue v;
    v.kind = TextField;
    v.text = text;
    return v;
}

FieldValue IntegerValue(int16_t value) {
    FieldValue v;
    v.kind = IntegerField;
    v.integer = value;
    return v;
}

FieldValue RealValue(double value) {
    FieldValue v;
    v.kind = RealField;
    v.real = value;
    return v;
}

FieldValue YesNoValue(bool value) {
    FieldValue v;
    v.kind = YesNoField;
    v.boolean = value;
    return v;
}

FieldValue TrueFalseValue(bool value) {
    FieldValue v;
    v.kind = TrueFalseField;
    v.boolean = value;
    return v;
}

ShortString<MaxFieldWidth> FieldValueText(const FieldValue& value) {
    switch (value.kind) {
    case TextField:
        return value.text;
    case IntegerField:
        return FieldText(std::to_string(value.integer));
    case RealField: {
        if (value.real == 0) return "0";
        char text[MaxFieldWidth + 1];
        std::snprintf(text, sizeof text, "%.3f", value.real);
        return text;
    }
    case YesNoField:
        return value.boolean ? "YES" : "NO";
    case TrueFalseField:
        return value.boolean ? "TRUE" : "FALSE";
    default:
        return "";
    }
}

bool ConvertInteger(const String255& text, int16_t& value, uint8_t& badPosition) {
    const int length = static_cast<int>(text.Length());
    int i = 0;
    bool negative = false;
    if (i < length && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    if (i == length) {
        badPosition = static_cast<uint8_t>(length + 1);
        return false;
    }
    int32_t magnitude = 0;
    for (; i < length; ++i) {
        if (!IsDigit(text[i])) {
            badPosition = static_cast<uint8_t>(i + 1);
            return false;
        }
        magnitude = magnitude * 10 + (text[i] - '0');
        if (magnitude > (negative ? 32768 : 32767)) {
            badPosition = static_cast<uint8_t>(i + 1);
            return false;
        }
    }
    value = static_cast<int16_t>(negative ? -magnitude : magnitude);
    return true;
}

bool ConvertReal(const String255& text, double& value, uint8_t& badPosition) {
    const int length = static_cast<int>(text.Length());
    auto fail = [&](int i) {
        badPosition = static_cast<uint8_t>(i + 1);
        return false;
    };
    int i = 0;
    if (i < length && (text[i] == '+' || text[i] == '-')) ++i;
    int digits = 0;
    for (; i < length && IsDigit(text[i]); ++i)
        ++digits;
    if (i < length && text[i] == '.') {
        ++i;
        for (; i < length && IsDigit(text[i]); ++i)
            ++digits;
    }
    if (digits == 0) return fail(i);
    int exponentAt = -1;
    if (i < length && (text[i] == 'e' || text[i] == 'E')) {
        exponentAt = i++;
        if (i < length && (text[i] == '+' || text[i] == '-')) ++i;
        int exponentDigits = 0;
        for (; i < length && IsDigit(text[i]); ++i)
            ++exponentDigits;
        if (exponentDigits == 0) return fail(i);
    }
    if (i < length) return fail(i);
    // The library's reading takes no leading plus.
    const std::size_t first = text[0] == '+' ? 1 : 0;
    const std::optional<double> read =
        DecimalValue(std::string_view(text.text + first, length - first));
    const double result = read.value_or(0);
    if (!read || !std::isfinite(result) || !FitsSixByteReal(result))
        return fail(exponentAt >= 0 ? exponentAt : 0);
    value = result;
    return true;
}

void InitField(uint8_t column, uint8_t row, const String255& label, uint8_t labelForeground,
               uint8_t labelBackground, uint8_t valueForeground, uint8_t valueBackground,
               uint8_t width, bool showValue, const FieldValue& initialValue, DataField& field) {
    field.column = column;
    field.row = row;
    field.labelAttribute = Attribute(labelBackground, labelForeground);
    field.valueAttribute = Attribute(valueBackground, valueForeground);
    field.label = label;
    field.width = width;
    field.ShowValue = showValue;
    field.value = initialValue;
    field.drawnCells = 0;
    DrawField(field);
}

void DrawField(DataField& field) {
    const FieldPlace at = PlaceOf(field);
    FieldText text = field.ShowValue ? FieldValueText(field.value) : FieldText();
    // A text value longer than the field is shown whole, but the digits of
    // a large real would only spill over what lies beside the field.
    if (field.value.kind == RealField && text.Length() > field.width)
        text = text.View().substr(0, field.width);
    const uint8_t labelLength = static_cast<uint8_t>(field.label.Length());
    WriteStringAt(field.label, at.column, at.row, field.labelAttribute);
    WriteCellRun(' ', 'H', static_cast<uint8_t>(at.column + labelLength), at.row,
                 static_cast<uint8_t>(field.width + 1), field.valueAttribute);
    WriteValueText(field, text, static_cast<uint8_t>(at.column + labelLength + 1), at.row);
}

FieldValue EditField(DataField& field) {
    const uint16_t shape = ReadCursorShape();
    FieldText text = FieldValueText(field.value);
    const FieldText saved = text;
    if (!field.ShowValue) text = FieldText();
    const FieldPlace at = PlaceOf(field);
    const uint8_t valueColumn = static_cast<uint8_t>(at.column + field.label.Length() + 1);
    DrawField(field);
    Kit.CursorStartLine = 0;
    Kit.CursorEndLine = 12;
    ApplyCursorShape();
    if (field.value.kind == YesNoField || field.value.kind == TrueFalseField) {
        EditBoolean(field, saved, valueColumn, at.row);
    } else {
        EditTextValue(field, text, saved, valueColumn, at.row);
    }
    SetCursorShape(shape);
    return field.value;
}

const FieldValue& FieldValueOf(const DataField& field) {
    return field.value;
}

void MessageBox(uint8_t textColour, uint8_t backgroundColour, uint8_t frameColour,
                const String255& message) {
    const uint16_t shape = ReadCursorShape();
    HideCursor();
    PopupWindow window{};
    if (OpenMessageWindow(window, textColour, backgroundColour, frameColour, message, "<ESC>")) {
        DrainKeyboard();
        while (ReadPlainKey() != KeyEsc) {
        }
        CloseDialogWindow(window);
    }
    SetCursorShape(shape);
}

bool AskYesNo(uint8_t textColour, uint8_t backgroundColour, uint8_t frameColour,
              const String255& question) {
    DrainKeyboard();
    const uint16_t shape = ReadCursorShape();
    HideCursor();
    PopupWindow window{};
    // Without its window the question cannot be asked; No changes nothing.
    uint8_t key = 'N';
    if (OpenMessageWindow(window, textColour, backgroundColour, frameColour, question, "[Y,N]")) {
        do {
            key = UpperCase(ReadPlainKey());
        } while (key != 'Y' && key != 'N');
        CloseDialogWindow(window);
    }
    SetCursorShape(shape);
    return key == 'Y';
}

String255 InputText(uint8_t textColour, uint8_t backgroundColour, uint8_t frameColour,
                    uint8_t valueBackground, uint8_t width, const String255& prompt) {
    const int promptWidth = static_cast<int>(prompt.Length()) + width + 1;
    const uint8_t x = static_cast<uint8_t>((80 - (promptWidth + 6)) / 2 + 1);
    PopupWindow window{};
    bool ok = false;
    OpenWindow(x, DialogRow, static_cast<uint8_t>(promptWidth + 6), 3, SingleFrame, textColour,
               backgroundColour, frameColour, ok, window);
    if (!ok) return String255();
    DataField field{};
    InitField(1, 1, prompt, textColour, backgroundColour, frameColour, valueBackground, width,
              false, TextValue(""), field);
    EditField(field);
    const String255 result = field.value.text;
    CloseDialogWindow(window);
    return result;
}
