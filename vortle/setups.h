// Setup files: everything that shapes a picture (the six settings, the
// colour table, the palette, the background) in one 61-byte record.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/base/shortstring.h"
#include "vortle/vortle.h"

constexpr uint16_t SetupRecordBytes = 61;

struct SetupRecord {
    VortleSettings settings;
    int16_t ColorTable[ColorTableSize]; // entries 1 to 15
    PaletteRecord Palette;
    uint16_t BackgroundIndex;
};

using SetupBytes = std::array<uint8_t, SetupRecordBytes>;

// The file's one layout: little-endian, no header.
SetupBytes EncodeSetupRecord(const SetupRecord& record);
SetupRecord DecodeSetupRecord(const SetupBytes& bytes);

// The current state as a record, and a record made the current state.
SetupRecord CurrentSetup();
void ApplySetup(const SetupRecord& record);
// The current state as SaveSetup writes it into a file.
SetupBytes CurrentSetupBytes();
// Whether bytes handed over whole (not read from a file) are a setup the
// loader takes: exactly one record. The loader takes every value a record
// can hold, as it does from a file; a picture bounds what it must.
bool IsWholeSetup(const uint8_t* bytes, size_t size);

enum SetupLoad : uint8_t { SetupLoaded, SetupMissing, SetupUnopenable, SetupShort };
// Reads a setup file's record; the record is left alone unless it loaded.
SetupLoad ReadSetupFile(std::string_view path, SetupRecord& record);

void ListSetups();
void SaveSetup();
void LoadSetup();
// The typed name as a setup path (its extension made ".VTL"); empty when
// the user typed nothing.
ShortString<79> AskSetupPath();
// The same from a typed answer, without asking.
ShortString<79> SetupPathOf(const String255& answer);
