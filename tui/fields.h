// Data fields: a labelled value on one line of the current console window
// (text, whole number, real number, YES/NO or TRUE/FALSE), edited in place.
// On top of them three centred one-line dialogs: a message that waits for
// Esc, a yes/no question and a text prompt.
//
// The field operations work in the console window that is current when they
// are called: the caller makes the field's window current first.
#pragma once

#include <cstdint>

#include "platform/base/shortstring.h"

enum FieldKind : uint8_t {
    TextField = 0,
    IntegerField = 1,
    RealField = 2,
    YesNoField = 3,
    TrueFalseField = 4,
};

// A kind and the value of that kind; only the member the kind names counts.
// A real is kept as a double: no field value is ever written to a file, so
// the period's 6-byte format buys nothing.
struct FieldValue {
    uint8_t kind = TextField; // FieldKind
    ShortString<50> text;
    int16_t integer = 0;
    double real = 0;
    bool boolean = false;
};

FieldValue TextValue(const String255& text);
FieldValue IntegerValue(int16_t value);
FieldValue RealValue(double value);
FieldValue YesNoValue(bool value);
FieldValue TrueFalseValue(bool value);

// Widest value a field edits: the capacity of the editing text.
constexpr uint8_t MaxFieldWidth = 41;

struct DataField {
    uint8_t column; // of the label's first character, inside the console window, 1-based
    uint8_t row;
    uint8_t labelAttribute;
    uint8_t valueAttribute;
    ShortString<30> label;
    uint8_t width; // at most MaxFieldWidth
    FieldValue value;
    // false: drawn with a blank value, and editing starts from an empty text.
    bool ShowValue;
    // Cells from the value area's first one that the last drawing covered: a
    // value longer than the field (one loaded from a file) runs past the value
    // area, and the next drawing must not leave its tail behind.
    uint8_t drawnCells = 0;
};

// The value as the field shows it and starts editing it.
ShortString<MaxFieldWidth> FieldValueText(const FieldValue& value);

void InitField(uint8_t column, uint8_t row, const String255& label, uint8_t labelForeground,
               uint8_t labelBackground, uint8_t valueForeground, uint8_t valueBackground,
               uint8_t width, bool showValue, const FieldValue& initialValue, DataField& field);
void DrawField(DataField& field);
FieldValue EditField(DataField& field);
const FieldValue& FieldValueOf(const DataField& field);

void MessageBox(uint8_t textColour, uint8_t backgroundColour, uint8_t frameColour,
                const String255& message);
bool AskYesNo(uint8_t textColour, uint8_t backgroundColour, uint8_t frameColour,
              const String255& question);
String255 InputText(uint8_t textColour, uint8_t backgroundColour, uint8_t frameColour,
                    uint8_t valueBackground, uint8_t width, const String255& prompt);

// The number conversions of the field editor. On failure badPosition is the
// 1-based index of the first character they cannot use (length + 1 when the
// text ends too early).
bool ConvertInteger(const String255& text, int16_t& value, uint8_t& badPosition);
bool ConvertReal(const String255& text, double& value, uint8_t& badPosition);
