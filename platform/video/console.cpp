/*
 * Text output, clearing and line input through a window on the machine's screen. Written text is
 * broken into single characters for PutCharacter, which takes the cursor from the machine, pulls
 * it into the window, draws through the BIOS services and stores the cursor again. Only the window
 * and the attribute are kept here; the cursor stays with the machine, so direct BIOS calls and
 * this code move the same one.
 */
#include "platform/video/console.h"

#include <string>

#include "platform/base/keys.h"
#include "platform/machine/governor.h"
#include "platform/machine/keyboard.h"
#include "platform/machine/machine.h"
#include "platform/video/bios.h"

namespace {

// The console's own state, as a DOS program's run-time library keeps it.
struct Console {
    int left = 0, top = 0, right = ScreenColumns - 1, bottom = ScreenRows - 1; // 0-based
    uint8_t attribute = 0x07;
};

Console console;

uint8_t Page() {
    return TheMachine().activePage;
}

int AbsoluteColumn() {
    return TheMachine().cursorColumn[Page() & 7];
}
int AbsoluteRow() {
    return TheMachine().cursorRow[Page() & 7];
}

void PlaceCursor(int column, int row) {
    VideoSetCursorPosition(Page(), static_cast<uint8_t>(row), static_cast<uint8_t>(column));
}

void ScrollWindowUp() {
    VideoScrollUp(1, console.attribute, static_cast<uint8_t>(console.top),
                  static_cast<uint8_t>(console.left), static_cast<uint8_t>(console.bottom),
                  static_cast<uint8_t>(console.right));
}

// The cursor is kept inside the window: a program may have moved the BIOS
// cursor elsewhere (the kit does), and output must still land inside.
void ClampCursorToWindow(int& column, int& row) {
    // A column off either side goes to the left edge, a row only to the nearest edge: with columns
    // 10 to 20, a cursor at 40 lands on 10, not 20.
    if (column < console.left || column > console.right) column = console.left;
    if (row < console.top) row = console.top;
    if (row > console.bottom) row = console.bottom;
}

// On the bottom row the contents move up instead and row stays; the column is left alone, so a
// bare line feed goes straight down.
void NewLine(int& row) {
    if (row < console.bottom) {
        ++row;
    } else {
        ScrollWindowUp();
    }
}

void PutCharacter(uint8_t c) {
    int column = AbsoluteColumn();
    int row = AbsoluteRow();
    ClampCursorToWindow(column, row);
    switch (c) {
    case 7:
        RingBell();
        return;
    case 8:
        if (column > console.left) --column;
        break;
    case 10:
        NewLine(row);
        break;
    case 13:
        column = console.left;
        break;
    default: {
        // The BIOS service writes at the stored cursor and does not advance it, so the clamped
        // place is stored first and the step follows here.
        PlaceCursor(column, row);
        VideoWriteCharAttr(Page(), c, console.attribute, 1);
        // The wrap comes at once, not with the next character: filling the window's last cell
        // scrolls it.
        if (++column > console.right) {
            column = console.left;
            NewLine(row);
        }
        break;
    }
    }
    PlaceCursor(column, row);
}

void PutText(std::string_view text, int width) {
    for (int pad = width - static_cast<int>(text.size()); pad > 0; --pad)
        PutCharacter(' ');
    for (char c : text)
        PutCharacter(static_cast<uint8_t>(c));
}

} // namespace

void SetTextWindow(int x1, int y1, int x2, int y2) {
    if (x1 < 1 || y1 < 1 || x1 > x2 || y1 > y2 || x2 > ScreenColumns || y2 > ScreenRows) return;
    console.left = x1 - 1;
    console.top = y1 - 1;
    console.right = x2 - 1;
    console.bottom = y2 - 1;
    PlaceCursor(console.left, console.top);
}

void ClearWindow() {
    VideoScrollUp(0, console.attribute, static_cast<uint8_t>(console.top),
                  static_cast<uint8_t>(console.left), static_cast<uint8_t>(console.bottom),
                  static_cast<uint8_t>(console.right));
    PlaceCursor(console.left, console.top);
}

void ClearToEndOfLine() {
    int column = AbsoluteColumn();
    int row = AbsoluteRow();
    ClampCursorToWindow(column, row);
    PlaceCursor(column, row);
    // The clamp keeps column at or before the right edge, so the count is at least 1: right 79 and
    // column 75 give 5 cells.
    VideoWriteCharAttr(Page(), ' ', console.attribute,
                       static_cast<uint16_t>(console.right - column + 1));
}

void MoveCursor(int column, int row) {
    const int c = console.left + column - 1;
    const int r = console.top + row - 1;
    if (column < 1 || row < 1 || c > console.right || r > console.bottom) return;
    PlaceCursor(c, r);
}

int CursorColumn() {
    // Not clamped: a cursor the BIOS service put left of the window gives 0 or less.
    return AbsoluteColumn() - console.left + 1;
}
int CursorRow() {
    return AbsoluteRow() - console.top + 1;
}

WindowOrigin TextWindowOrigin() {
    return {static_cast<uint8_t>(console.left), static_cast<uint8_t>(console.top)};
}

void SetTextColor(uint8_t c) {
    // Colour 20 on attribute 0x17 gives 0x94: background 1 kept, foreground 4, blink on.
    console.attribute =
        static_cast<uint8_t>((console.attribute & 0x70) | (c & 0x0F) | (c >= 16 ? 0x80 : 0));
}

void SetTextBackground(uint8_t c) {
    console.attribute = static_cast<uint8_t>((console.attribute & 0x8F) | ((c & 0x07) << 4));
}

uint8_t TextAttribute() {
    return console.attribute;
}
void SetTextAttribute(uint8_t attribute) {
    console.attribute = attribute;
}

void WriteText(std::string_view text, int width) {
    PutText(text, width);
}
void WriteText(const char* text, int width) {
    PutText(text, width);
}
void WriteNumber(long value, int width) {
    PutText(std::to_string(value), width);
}
void WriteChar(char c) {
    PutCharacter(static_cast<uint8_t>(c));
}
void WriteLine() {
    PutCharacter(13);
    PutCharacter(10);
}
void WriteLine(std::string_view text, int width) {
    PutText(text, width);
    WriteLine();
}
void WriteLine(const char* text, int width) {
    WriteLine(std::string_view(text), width);
}

String255 ReadLine(uint8_t capacity) {
    String255 line;
    for (;;) {
        const uint8_t c = ReadKey();
        if (c == 0) {
            // The 0 announces a second code; left unread, it would be taken for a typed character.
            ReadKey(); // extended keys have no place in a typed line
            continue;
        }
        if (c == KeyEnter) break;
        if (c == KeyBackspace) {
            if (!line.Empty()) {
                line.Truncate(line.Length() - 1);
                // Backspace only moves the cursor, so a blank wipes the cell between two steps
                // back.
                WriteText("\b \b");
            }
            continue;
        }
        // Tab is stored and drawn as one cell like a letter, so one step back takes it off.
        if (c < 32 && c != KeyTab) continue;
        if (line.Length() >= capacity) continue;
        line.Append(static_cast<char>(c));
        PutCharacter(c);
    }
    WriteLine();
    return line;
}

void WaitMilliseconds(uint16_t ms) {
    // Widened first: 65535 ms is 65,535,000,000 ns, more than 32 bits hold.
    WaitOnTheClock(uint64_t{ms} * 1000000u);
}

uint8_t StartupTextMode() {
    return TheMachine().startupMode;
}

void SelectTextMode(uint8_t mode) {
    Machine& m = TheMachine();
    if (m.settings.adapter == Adapter::Mono)
        mode = MonoTextMode;
    else if (mode != MonoTextMode)
        mode = ColourTextMode;
    m.displayMode = mode;
    m.activePage = 0;
    // A mode set clears the adapter's whole memory, the pages out of sight
    // included: whatever a program built there before is gone, as it would be.
    BlankVideoRam(m);
    console.left = console.top = 0;
    console.right = ScreenColumns - 1;
    console.bottom = ScreenRows - 1;
    // The cursor goes home on page 0, made active above; the attribute stays as it was, unlike in
    // ResetConsole.
    PlaceCursor(0, 0);
}

void ResetConsole() {
    console = Console{};
}
