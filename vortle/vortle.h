// Everything Vortle remembers from start to end, in one place.
#pragma once

#include <cstdint>

#include "platform/video/graphics.h"
#include "tui/fields.h"
#include "tui/menubar.h"
#include "tui/window.h"

// The six numbers that shape a picture, in the order the setup file keeps them.
struct VortleSettings {
    int16_t Average = 1536;
    int16_t Echo = 4999;
    int16_t Straight = 1;
    int16_t VortleCount = 2;
    int16_t StepCount = 2;
    int16_t DelayFactor = 0;
};

// One squiggle: where it is, the step it takes and the colour it plots with.
struct Walker {
    int16_t X = 0, Y = 0;
    int16_t DX = 0, DY = 0;
    int16_t Color = 0;
};

struct EchoPoint {
    int16_t X = 0, Y = 0;
};

constexpr int WalkerTableSize = 10;
constexpr int EchoRingSize = 9999;
constexpr int ColorTableSize = 15;

// The settings window's fields, in the order they are built.
enum SettingFieldIndex : uint8_t {
    AverageField,
    EchoField,
    StraightField,
    VortleCountField,
    StepCountField,
    DelayFactorField,
    SettingFieldCount,
};

struct VortleState {
    // The fields the engine, the colour editors, the setup file and the menus name.
    // Entries 1 to 15 are the table; entry 0 is never used.
    int16_t ColorTable[ColorTableSize + 1] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    uint8_t RunVariant = 0;
    // Entries 1 to WalkerTableSize, and slots 1 to EchoRingSize; 0 is never used.
    Walker WalkerTable[WalkerTableSize + 1];
    EchoPoint EchoRing[EchoRingSize + 1];
    int16_t EchoIndex = 1;
    // A count byte of 0 means not yet set: the first switch into graphics fills it.
    PaletteRecord CurrentPalette = {};
    PaletteRecord AdapterPalette = {};
    uint16_t BackgroundIndex = 0;
    uint16_t SavedCursorShape = 0;
    MenuBar VortleMenu = {};
    PopupWindow SettingsWindow = {};

    // This program's own names: the six numbers, the settings window's fields, a measurement.
    VortleSettings settings;
    DataField SettingFields[SettingFieldCount] = {};
    // Cycles the last run drew, for measurements; nothing in the program reads it.
    uint32_t CyclesRun = 0;
};

extern VortleState Vortle;

// Puts every record back to its state at program start (tests start afresh with it).
void ResetVortleState();
