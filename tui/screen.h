// The kit's lowest layer: characters and attributes written straight into
// text-screen memory, screen rectangles saved and restored, boxes, and the
// kit-wide settings every other part of the kit reads.
//
// Coordinates are 1-based screen cells (columns 1 to 80, rows 1 to 25),
// never relative to the console's text window. Apart from the checks of
// WriteCellRun and DrawBox nothing is clipped: a run or rectangle that
// leaves the screen goes on into the following cells of adapter memory,
// and whatever would fall outside the adapter's memory is dropped.
#pragma once

#include <cstdint>
#include <span>

#include "platform/base/shortstring.h"

// Everything the kit remembers between calls, in one place.
struct KitSettings {
    // Where screen memory starts; moved to page 1 (+0x100) while the menu
    // bar draws its pull-downs out of sight.
    uint16_t VideoSegment = 0xB800;
    // Waits for the display retrace before every cell access (snow-free
    // writes on old colour adapters).
    bool RetraceWait = false;
    // BIOS page whose cursor WriteStringAt and WriteStringAtCursor use.
    uint8_t VideoPage = 0;
    // The line and field editors ring the bell on a refused key.
    bool BeepOnError = true;
    // Result of the last DrawBox or EditLine.
    uint8_t ScreenStatus = 0;
    // Cursor shape ApplyCursorShape sets.
    uint8_t CursorStartLine = 0;
    uint8_t CursorEndLine = 0;
};

inline KitSettings Kit;

// One cell of the text screen exactly as screen memory holds it.
struct ScreenCell {
    uint8_t character;
    uint8_t attribute;
};

// The caller's memory for a rectangle: width x height cells, row by row from
// the top. The kit never allocates one; an operation stops at its end.
using AreaBuffer = std::span<ScreenCell>;

// Style characters of DrawBox: 'D' or 'd' double, anything else single.
void WriteCellRun(uint8_t character, char direction, uint8_t column, uint8_t row, uint8_t count,
                  uint8_t attribute);
void DrawBox(char horizontalStyle, char verticalStyle, uint8_t column, uint8_t row, uint8_t width,
             uint8_t height, uint8_t attribute);

void SaveAndClearArea(AreaBuffer buffer, uint8_t column, uint8_t row, uint8_t width, uint8_t height,
                      uint8_t attribute);
void RestoreArea(AreaBuffer buffer, uint8_t column, uint8_t row, uint8_t width, uint8_t height);
void SaveArea(AreaBuffer buffer, uint8_t column, uint8_t row, uint8_t width, uint8_t height);

void SetAreaAttribute(uint8_t column, uint8_t row, uint8_t width, uint8_t height,
                      uint8_t attribute);
void SetColumnAttribute(uint8_t column, uint8_t row, uint8_t count, uint8_t attribute);

void WriteStringAt(const String255& text, uint8_t column, uint8_t row, uint8_t attribute);
// In the console's current attribute, from the cursor of VideoPage; scrolls
// the whole screen up when the string would run past the last cell.
void WriteStringAtCursor(const String255& text);

void ApplyCursorShape();
// True when the first parallel port reports no error.
bool PrinterReady();
void HideCursorKeepShape();
