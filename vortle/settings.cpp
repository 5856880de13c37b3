#include "vortle/settings.h"

#include <string>

#include "platform/video/console.h"
#include "tui/fields.h"
#include "tui/window.h"

namespace {

struct SettingFieldPlace {
    uint8_t column, row;
    const char* label;
};

// Down the left column, then down the right one.
constexpr SettingFieldPlace FieldPlaces[SettingFieldCount] = {
    {3, 3, "Average Length:  "}, {3, 6, "Echo Duration:   "}, {3, 9, "Straight Length: "},
    {31, 3, "no. Vortles:  "},   {31, 6, "no. Steps:    "},   {31, 9, "Delay Factor: "},
};

constexpr uint8_t FieldWidth = 4;

int16_t& SettingOf(SettingFieldIndex field) {
    VortleSettings& s = Vortle.settings;
    switch (field) {
    case AverageField:
        return s.Average;
    case EchoField:
        return s.Echo;
    case StraightField:
        return s.Straight;
    case VortleCountField:
        return s.VortleCount;
    case StepCountField:
        return s.StepCount;
    default:
        return s.DelayFactor;
    }
}

// Edits the field in its window and gives back the value it accepted.
int16_t EditSettingField(SettingFieldIndex field) {
    SelectWindow(Vortle.SettingsWindow);
    DataField& f = Vortle.SettingFields[field];
    EditField(f);
    return FieldValueOf(f).integer;
}

void EditWithoutLimit(SettingFieldIndex field) {
    SettingOf(field) = EditSettingField(field);
}

// The refused value stays in the field to be edited again. A value too
// long for the field (one loaded from a setup file) could not be edited at
// all and would be refused for ever: the field then starts from the
// largest value it accepts.
void RefusedValue(SettingFieldIndex field, const char* text, int bound, int16_t largest) {
    MessageBox(10, 0, 9, String255(std::string(text) + std::to_string(bound)));
    DataField& f = Vortle.SettingFields[field];
    if (FieldValueText(f.value).Length() > f.width) f.value = IntegerValue(largest);
}

} // namespace

void BuildSettingsWindow() {
    bool ok = false;
    OpenWindow(10, 8, 60, 12, DoubleFrame, 14, 6, 2, ok, Vortle.SettingsWindow);
    MoveCursor(16, 1);
    WriteText("* CURRENT SETTINGS *");
    for (int i = 0; i < SettingFieldCount; ++i) {
        const SettingFieldIndex field = static_cast<SettingFieldIndex>(i);
        const SettingFieldPlace& place = FieldPlaces[i];
        InitField(place.column, place.row, place.label, 14, 6, 14, 1, FieldWidth, true,
                  IntegerValue(SettingOf(field)), Vortle.SettingFields[i]);
    }
    HideWindow(Vortle.SettingsWindow);
}

void EditAverage() {
    EditWithoutLimit(AverageField);
}

void EditStraight() {
    EditWithoutLimit(StraightField);
}

void EditStepCount() {
    EditWithoutLimit(StepCountField);
}

void EditDelayFactor() {
    EditWithoutLimit(DelayFactorField);
}

void EditEcho() {
    for (;;) {
        const int16_t value = EditSettingField(EchoField);
        if (value <= EchoRingSize) {
            Vortle.settings.Echo = value;
            return;
        }
        RefusedValue(EchoField, "SORRY! Must be smaller than ", EchoRingSize + 1, EchoRingSize);
    }
}

void EditVortleCount() {
    for (;;) {
        const int16_t value = EditSettingField(VortleCountField);
        if (value >= 1 && value <= WalkerTableSize) {
            Vortle.settings.VortleCount = value;
            return;
        }
        // The message names 0 as its bound, though 0 itself is refused.
        RefusedValue(VortleCountField, "SORRY! Must be between 0 and ", WalkerTableSize,
                     WalkerTableSize);
    }
}

void EditAllSettings() {
    EditAverage();
    EditEcho();
    EditStraight();
    EditVortleCount();
    EditStepCount();
    EditDelayFactor();
}

void RefreshSettingField(SettingFieldIndex field) {
    SelectWindow(Vortle.SettingsWindow);
    DataField& f = Vortle.SettingFields[field];
    f.value = IntegerValue(SettingOf(field));
    DrawField(f);
}
