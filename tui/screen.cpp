/*
 * Every drawing routine here turns a 1-based column and row into a byte offset and works through
 * single cells of text memory, two bytes each, character first. CellOffset makes the offset, and
 * PutCell, GetCell and PutAttribute touch the memory at Kit.VideoSegment after WaitForRetrace, so
 * changing that segment redirects all of them at once. The two string writers also leave the BIOS
 * cursor behind their text. Rectangles are copied to and from the caller's buffer row by row, so
 * saving and restoring must use the same width.
 */
#include "tui/screen.h"

#include "platform/base/wrap16.h"
#include "platform/machine/memory.h"
#include "platform/video/bios.h"
#include "platform/video/console.h"

namespace {

constexpr uint16_t RowBytes = 160;
constexpr uint16_t CellBytes = 2;
// Offset of the last cell (80, 25) of a page.
constexpr uint16_t LastCellOffset = 3998;
constexpr uint8_t RetraceBit = 0x01;

// Offsets within the video segment wrap at 16 bits as the adapter's addressing
// does (WrapUnsigned16); PokeByte drops whatever then lies outside video RAM.
//
// The machine has no interrupts that could steal a retrace window, so the
// hardware's "interrupts off" between the two polls has nothing to do here.
void WaitForRetrace() {
    // With the setting off no port is read, so cell access costs nothing extra.
    if (!Kit.RetraceWait) return;
    // A retrace already under way may be nearly over, so it is waited out first; the second loop
    // then returns just as a new one begins.
    while (PortIn(RetraceStatusPort) & RetraceBit) {
    }
    while (!(PortIn(RetraceStatusPort) & RetraceBit)) {
    }
}

void PutCell(uint16_t offset, uint8_t character, uint8_t attribute) {
    // One wait covers both bytes of the cell.
    WaitForRetrace();
    PokeByte(Kit.VideoSegment, offset, character);
    PokeByte(Kit.VideoSegment, WrapUnsigned16(offset + 1), attribute);
}

ScreenCell GetCell(uint16_t offset) {
    WaitForRetrace();
    return {PeekByte(Kit.VideoSegment, offset),
            PeekByte(Kit.VideoSegment, WrapUnsigned16(offset + 1))};
}

void PutAttribute(uint16_t offset, uint8_t attribute) {
    WaitForRetrace();
    PokeByte(Kit.VideoSegment, WrapUnsigned16(offset + 1), attribute);
}

bool IsDouble(char style) {
    return style == 'D' || style == 'd';
}

struct BoxCharacters {
    uint8_t topLeft, topRight, bottomLeft, bottomRight, horizontal, vertical;
};

// The codes are the line-drawing characters of the PC character set. The mixed styles come after
// the test for both: 'D' with 'S' gives double horizontals (205), single verticals (179) and the
// corners 213, 184, 212 and 190 that join them.
BoxCharacters BoxCharactersFor(char horizontalStyle, char verticalStyle) {
    const bool h = IsDouble(horizontalStyle);
    const bool v = IsDouble(verticalStyle);
    if (h && v) return {201, 187, 200, 188, 205, 186};
    if (h) return {213, 184, 212, 190, 205, 179};
    if (v) return {214, 183, 211, 189, 196, 186};
    return {218, 191, 192, 217, 196, 179};
}

// The BIOS cursor on the cell at a screen-memory offset.
void PlaceCursorAtOffset(uint16_t offset) {
    // The BIOS counts rows and columns from 0: offset 3998 is row 24, column 79. An offset just
    // past column 80 becomes column 0 of the next row.
    VideoSetCursorPosition(Kit.VideoPage, static_cast<uint8_t>(offset / RowBytes),
                           static_cast<uint8_t>((offset % RowBytes) / CellBytes));
}

// Cell (80, 25) gives 24 * 160 + 79 * 2 = 3998.
uint16_t CellOffset(uint8_t column, uint8_t row) {
    return WrapUnsigned16((row - 1) * RowBytes + (column - 1) * CellBytes);
}

} // namespace

void WriteCellRun(uint8_t character, char direction, uint8_t column, uint8_t row, uint8_t count,
                  uint8_t attribute) {
    // Only the start is checked against the screen. A horizontal run of 4 from column 79 fills
    // columns 79 and 80, then 1 and 2 of the next row.
    if (row < 1 || row > ScreenRows || column < 1 || column > ScreenColumns || count < 1) return;
    const uint16_t step = (direction == 'V' || direction == 'v') ? RowBytes : CellBytes;
    uint16_t offset = CellOffset(column, row);
    for (int i = 0; i < count; ++i) {
        PutCell(offset, character, attribute);
        offset = WrapUnsigned16(offset + step);
    }
}

// Each check is preceded by its own code in Kit.ScreenStatus, so an early return leaves the reason
// there: 1 row, 2 column, 3 width, 4 height. It becomes 0 once all four have passed.
void DrawBox(char horizontalStyle, char verticalStyle, uint8_t column, uint8_t row, uint8_t width,
             uint8_t height, uint8_t attribute) {
    const BoxCharacters box = BoxCharactersFor(horizontalStyle, verticalStyle);
    Kit.ScreenStatus = 1;
    if (row < 1 || row > ScreenRows) return;
    Kit.ScreenStatus = 2;
    if (column < 1 || column > ScreenColumns) return;
    Kit.ScreenStatus = 3;
    if (width < 2 || width > ScreenColumns) return;
    Kit.ScreenStatus = 4;
    const uint8_t right = static_cast<uint8_t>(column + width - 1);
    // The top corners go out before the height is checked, so a box refused with status 4 has
    // already drawn these two cells.
    PutCell(CellOffset(column, row), box.topLeft, attribute);
    PutCell(CellOffset(right, row), box.topRight, attribute);
    if (height < 2 || height > ScreenRows) return;
    Kit.ScreenStatus = 0;
    const uint8_t bottom = static_cast<uint8_t>(row + height - 1);
    // The corners are left out of the side and edge loops; at height 2 or width 2 the matching
    // loop runs zero times.
    for (int r = row + 1; r <= row + height - 2; ++r) {
        PutCell(CellOffset(column, static_cast<uint8_t>(r)), box.vertical, attribute);
        PutCell(CellOffset(right, static_cast<uint8_t>(r)), box.vertical, attribute);
    }
    PutCell(CellOffset(column, bottom), box.bottomLeft, attribute);
    PutCell(CellOffset(right, bottom), box.bottomRight, attribute);
    for (int c = column + 1; c <= column + width - 2; ++c) {
        PutCell(CellOffset(static_cast<uint8_t>(c), row), box.horizontal, attribute);
        PutCell(CellOffset(static_cast<uint8_t>(c), bottom), box.horizontal, attribute);
    }
}

// The index i runs on across rows, so the buffer is packed without gaps. A cell is read before it
// is blanked, and once the buffer is full the remaining cells are neither saved nor cleared.
void SaveAndClearArea(AreaBuffer buffer, uint8_t column, uint8_t row, uint8_t width, uint8_t height,
                      uint8_t attribute) {
    std::size_t i = 0;
    for (int r = 0; r < height; ++r) {
        uint16_t offset = WrapUnsigned16(CellOffset(column, row) + r * RowBytes);
        for (int c = 0; c < width && i < buffer.size(); ++c, ++i) {
            buffer[i] = GetCell(offset);
            PutCell(offset, ' ', attribute);
            offset = WrapUnsigned16(offset + CellBytes);
        }
    }
}

// Takes cells in the order the save routines stored them: at width 3, buffer[4] is the second cell
// of the second row. Another width would shift every row after the first.
void RestoreArea(AreaBuffer buffer, uint8_t column, uint8_t row, uint8_t width, uint8_t height) {
    std::size_t i = 0;
    for (int r = 0; r < height; ++r) {
        uint16_t offset = WrapUnsigned16(CellOffset(column, row) + r * RowBytes);
        for (int c = 0; c < width && i < buffer.size(); ++c, ++i) {
            PutCell(offset, buffer[i].character, buffer[i].attribute);
            offset = WrapUnsigned16(offset + CellBytes);
        }
    }
}

// The span is passed by value but refers to the caller's cells, so the saved image lands in the
// caller's memory.
void SaveArea(AreaBuffer buffer, uint8_t column, uint8_t row, uint8_t width, uint8_t height) {
    std::size_t i = 0;
    for (int r = 0; r < height; ++r) {
        uint16_t offset = WrapUnsigned16(CellOffset(column, row) + r * RowBytes);
        for (int c = 0; c < width && i < buffer.size(); ++c, ++i) {
            buffer[i] = GetCell(offset);
            offset = WrapUnsigned16(offset + CellBytes);
        }
    }
}

// No buffer limits this loop; width and height alone decide how many cells are recoloured, and
// their characters stay.
void SetAreaAttribute(uint8_t column, uint8_t row, uint8_t width, uint8_t height,
                      uint8_t attribute) {
    for (int r = 0; r < height; ++r) {
        uint16_t offset = WrapUnsigned16(CellOffset(column, row) + r * RowBytes);
        for (int c = 0; c < width; ++c) {
            PutAttribute(offset, attribute);
            offset = WrapUnsigned16(offset + CellBytes);
        }
    }
}

void SetColumnAttribute(uint8_t column, uint8_t row, uint8_t count, uint8_t attribute) {
    uint16_t offset = CellOffset(column, row);
    for (int i = 0; i < count; ++i) {
        PutAttribute(offset, attribute);
        offset = WrapUnsigned16(offset + RowBytes);
    }
}

// An empty text draws nothing but still moves the cursor to the given cell.
void WriteStringAt(const String255& text, uint8_t column, uint8_t row, uint8_t attribute) {
    uint16_t offset = CellOffset(column, row);
    for (std::size_t i = 0; i < text.Length(); ++i) {
        PutCell(offset, static_cast<uint8_t>(text[i]), attribute);
        offset = WrapUnsigned16(offset + CellBytes);
    }
    PlaceCursorAtOffset(offset);
}

void WriteStringAtCursor(const String255& text) {
    const CursorState cursor = VideoReadCursor(Kit.VideoPage);
    if (text.Empty()) return;
    // The BIOS cursor is 0-based, so CellOffset, which subtracts 1, is not used here.
    int offset = cursor.row * RowBytes + cursor.column * CellBytes;
    const int end = offset + CellBytes * static_cast<int>(text.Length());
    // end is where the cursor will stand afterwards. A text filling the very last cell ends at
    // 4000 and scrolls too, which keeps the cursor on the screen.
    if (end > LastCellOffset) {
        // Rounded up to whole rows. Twenty characters from row 24, column 70 run from 3980 to
        // 4020, 22 bytes too far: one line is scrolled, and the text starts at 3820 and ends at
        // 3860, row 24, column 10.
        int lines = (end - LastCellOffset) / RowBytes;
        if ((end - LastCellOffset) % RowBytes != 0) ++lines;
        VideoScrollUp(static_cast<uint8_t>(lines), 0x07, 0, 0, ScreenRows - 1, ScreenColumns - 1);
        offset -= RowBytes * lines;
    }
    const uint8_t attribute = TextAttribute();
    uint16_t at = WrapUnsigned16(offset);
    for (std::size_t i = 0; i < text.Length(); ++i) {
        PutCell(at, static_cast<uint8_t>(text[i]), attribute);
        at = WrapUnsigned16(at + CellBytes);
    }
    PlaceCursorAtOffset(at);
}

void ApplyCursorShape() {
    VideoSetCursorShape(static_cast<uint16_t>((Kit.CursorStartLine << 8) | Kit.CursorEndLine));
}

bool PrinterReady() {
    // Word 0x40:8 of the BIOS data area holds the base port of the first parallel port. Its status
    // register is one above, where bit 3 is clear while the printer signals an error.
    const uint16_t base = PeekWord(0x40, 8);
    return (PortIn(WrapUnsigned16(base + 1)) & 0x08) != 0;
}

// Stores the present shape where ApplyCursorShape finds it, so that call brings the cursor back.
// Hiding twice in a row would store the hidden shape instead.
void HideCursorKeepShape() {
    const uint16_t shape = VideoReadCursor(0).shape;
    Kit.CursorStartLine = static_cast<uint8_t>(shape >> 8);
    Kit.CursorEndLine = static_cast<uint8_t>(shape & 0xFF);
    VideoSetCursorShape(0x1400);
}
