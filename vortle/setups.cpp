/*
 * Moves the state that shapes a picture between the global Vortle, a SetupRecord and the bytes of
 * a .VTL file. Saving goes from CurrentSetup through EncodeSetupRecord to a file of one record;
 * loading goes through ReadSetupFile and DecodeSetupRecord to ApplySetup, and then redraws the
 * settings fields. File errors are collected through IoResult, which has to be asked after each
 * step, and reach the user as a message box.
 */
#include "vortle/setups.h"

#include <string>

#include "platform/dos/dos.h"
#include "platform/machine/keyboard.h"
#include "platform/video/console.h"
#include "tui/fields.h"
#include "tui/window.h"
#include "vortle/colours.h"
#include "vortle/settings.h"

namespace {

// Low byte first, moving p past both: 300 is stored as 44, 1.
void PutWord(uint8_t*& p, uint16_t value) {
    *p++ = static_cast<uint8_t>(value);
    *p++ = static_cast<uint8_t>(value >> 8);
}

uint16_t GetWord(const uint8_t*& p) {
    const uint16_t value = static_cast<uint16_t>(p[0] | p[1] << 8);
    p += 2;
    return value;
}

// The cast brings back negative numbers: the bytes 255, 255 give 65535, then -1.
int16_t GetSigned(const uint8_t*& p) {
    return static_cast<int16_t>(GetWord(p));
}

void Sorry(const char* what, const ShortString<79>& path) {
    MessageBox(14, 4, 15, String255(std::string("SORRY! ") + what + path.Str()));
}

} // namespace

// The order of the writes is the file format: 12 bytes of settings, 30 of colour table, 1 of
// palette count, 16 of palette colours and 2 of background make the 61. DecodeSetupRecord reads in
// the same order, so the two must change together.
SetupBytes EncodeSetupRecord(const SetupRecord& record) {
    SetupBytes bytes{};
    uint8_t* p = bytes.data();
    const VortleSettings& s = record.settings;
    for (int16_t value : {s.Average, s.Echo, s.Straight, s.VortleCount, s.StepCount, s.DelayFactor})
        PutWord(p, static_cast<uint16_t>(value));
    for (int16_t entry : record.ColorTable)
        PutWord(p, static_cast<uint16_t>(entry));
    *p++ = record.Palette.count;
    for (uint8_t colour : record.Palette.colours)
        *p++ = colour;
    PutWord(p, record.BackgroundIndex);
    return bytes;
}

SetupRecord DecodeSetupRecord(const SetupBytes& bytes) {
    SetupRecord record{};
    const uint8_t* p = bytes.data();
    VortleSettings& s = record.settings;
    for (int16_t* value :
         {&s.Average, &s.Echo, &s.Straight, &s.VortleCount, &s.StepCount, &s.DelayFactor})
        *value = GetSigned(p);
    for (int16_t& entry : record.ColorTable)
        entry = GetSigned(p);
    record.Palette.count = *p++;
    for (uint8_t& colour : record.Palette.colours)
        colour = *p++;
    record.BackgroundIndex = GetWord(p);
    return record;
}

SetupRecord CurrentSetup() {
    SetupRecord record{};
    record.settings = Vortle.settings;
    // Vortle.ColorTable is used from index 1, the record's from 0, so entry 1 goes to slot 0 and
    // entry 15 to slot 14.
    for (int i = 1; i <= ColorTableSize; ++i)
        record.ColorTable[i - 1] = Vortle.ColorTable[i];
    record.Palette = Vortle.CurrentPalette;
    record.BackgroundIndex = Vortle.BackgroundIndex;
    return record;
}

// Changes the state only. The fields of the settings window keep their old values until
// RefreshSettingField is called, as LoadSetup does.
void ApplySetup(const SetupRecord& record) {
    Vortle.settings = record.settings;
    ApplyPredefinedTable(record.ColorTable);
    Vortle.CurrentPalette = record.Palette;
    Vortle.BackgroundIndex = record.BackgroundIndex;
}

SetupBytes CurrentSetupBytes() {
    return EncodeSetupRecord(CurrentSetup());
}

bool IsWholeSetup(const uint8_t* bytes, size_t size) {
    return bytes != nullptr && size == SetupRecordBytes;
}

void ListSetups() {
    PopupWindow window{};
    bool ok = false;
    OpenWindow(4, 3, 19, 21, DoubleFrame, 14, 1, 10, ok, window);
    if (!ok) return;
    SearchRecord found;
    StartFileSearch("*.VTL", AttributeAnyFile, found);
    if (LastDosError() != 0) {
        WriteLine("No Files");
        WriteLine(" Found!");
        WriteLine();
    } else {
        // Counts names so that the 19th, 38th and so on wait for a key before the line end that
        // would scroll the top name away.
        int count = 0;
        do {
            ++count;
            WriteText(found.name, 12);
            // The window holds 19 names: the listing waits when it is full.
            if (count % 19 == 0) ReadKey();
            WriteLine();
            ContinueFileSearch(found);
        } while (LastDosError() == 0);
    }
    ReadKey();
    HideWindow(window);
    FreeWindow(window);
}

ShortString<79> SetupPathOf(const String255& answer) {
    if (answer.Empty()) return {};
    const ShortString<79> typed = answer;
    ShortString<67> dir;
    ShortString<8> name;
    ShortString<4> ext;
    SplitPath(typed.View(), dir, name, ext);
    // The split-off extension is dropped and the directory kept: "FUN" and "FUN.TXT" both become
    // "FUN.VTL".
    return ShortString<79>(dir.Str() + name.Str() + ".VTL");
}

ShortString<79> AskSetupPath() {
    return SetupPathOf(InputText(14, 1, 7, 0, 30, "File Name: "));
}

void SaveSetup() {
    const ShortString<79> path = AskSetupPath();
    if (path.Empty()) return;
    // The question comes before anything is created, so a refusal leaves the old file untouched.
    if (FileExists(path.View()) && !AskYesNo(14, 4, 15, "FILE EXISTS: Replace?")) return;
    const SetupBytes bytes = CurrentSetupBytes();

    // The file takes its name only once it is whole and closed, so a
    // failure on the way leaves the old file as it was.
    const char* failed = nullptr;
    {
        // Lives only in this block, so the message box after it is shown with the file work
        // finished and normal error handling back.
        UncheckedIo io;
        RecordFile file;
        CreateRecordFile(file, path.View(), SetupRecordBytes);
        if (IoResult() != 0) {
            failed = "Can't Create ";
        } else {
            WriteRecord(file, bytes.data());
            // Asked before the file is closed, so that a write error is told apart from a close
            // error.
            if (IoResult() != 0) failed = "Can't Write ";
            CloseRecordFile(file);
            const uint16_t closed = IoResult();
            // The first failure is the one reported: a close error after a failed write does not
            // replace its message. Access denied at this point means the old file could not be
            // given up.
            if (closed != 0 && failed == nullptr)
                failed = closed == DosAccessDenied ? "Can't Replace " : "Can't Close ";
        }
    }
    if (failed != nullptr) Sorry(failed, path);
}

SetupLoad ReadSetupFile(std::string_view path, SetupRecord& record) {
    if (!FileExists(path)) return SetupMissing;
    SetupBytes bytes{};
    UncheckedIo io;
    RecordFile file;
    OpenRecordFile(file, path, SetupRecordBytes, FileAccess::ReadOnly);
    if (IoResult() != 0) return SetupUnopenable;
    // Reads into local bytes, so a failed read never reaches the caller's record.
    ReadRecord(file, bytes.data());
    const bool read = IoResult() == 0;
    CloseRecordFile(file);
    // Fetched only to clear it: the result of the read is already kept, and a failed close does
    // not spoil the bytes.
    IoResult();
    if (!read) return SetupShort;
    record = DecodeSetupRecord(bytes);
    return SetupLoaded;
}

void LoadSetup() {
    const ShortString<79> path = AskSetupPath();
    if (path.Empty()) return;
    SetupRecord record{};
    // Only SetupLoaded goes on past the switch; the other results show their message and leave the
    // current state as it was.
    switch (ReadSetupFile(path.View(), record)) {
    case SetupMissing:
        return Sorry("Can't Find ", path);
    case SetupUnopenable:
        return Sorry("Can't Open ", path);
    case SetupShort:
        return Sorry("Can't Read ", path);
    case SetupLoaded:
        break;
    }
    ApplySetup(record);
    for (SettingFieldIndex field : {EchoField, AverageField, StraightField, StepCountField,
                                    VortleCountField, DelayFactorField})
        RefreshSettingField(field);
}
