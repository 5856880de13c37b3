#include "platform/video/bios.h"

#include "platform/fonts/font8x14.h"
#include "platform/machine/governor.h"
#include "platform/machine/keyboard.h"
#include "platform/machine/machine.h"

namespace {

// A character drawn into the picture costs its 14 lines of pixels on each
// of the adapter's four planes.
constexpr uint64_t CostGraphicsCell = 40'000;

// The cell (character, attribute) at a 0-based place of a text page of the
// current mode. Callers keep row < 25 and column < 80; the page wraps within
// the eight the colour adapter has.
uint8_t* Cell(uint8_t page, int row, int column) {
    Machine& m = TheMachine();
    if (m.displayMode == MonoTextMode) page = 0;
    const uint32_t base = (static_cast<uint32_t>(TextSegmentOfMode(m.displayMode)) << 4) -
                          VideoRamBase + (page & 7u) * TextPageBytes;
    return &m.videoRam[base + static_cast<uint32_t>(row * ScreenColumns + column) * 2];
}

void BlankRow(int row, int left, int right, uint8_t attribute) {
    const uint8_t page = TheMachine().activePage;
    for (int c = left; c <= right; ++c) {
        uint8_t* cell = Cell(page, row, c);
        cell[0] = ' ';
        cell[1] = attribute;
    }
}

void CopyRow(int from, int to, int left, int right) {
    const uint8_t page = TheMachine().activePage;
    for (int c = left; c <= right; ++c) {
        const uint8_t* src = Cell(page, from, c);
        uint8_t* dst = Cell(page, to, c);
        dst[0] = src[0];
        dst[1] = src[1];
    }
}

// A character into the picture at a 0-based text cell (8x14 pixels at
// 640x350), as the BIOS writes text in a graphics mode: the glyph in the
// attribute's foreground colour over its background colour, the cell kept
// as text for the front ends; or with bit 7 set the glyph exclusive-ored
// onto what is there, a mix of text and picture that only the picture shows.
void DrawCharacterCell(int row, int column, uint8_t character, uint8_t attribute) {
    Machine& m = TheMachine();
    const uint8_t colour = attribute & 0x0F;
    const uint8_t background = (attribute >> 4) & 0x07;
    const bool exclusiveOr = (attribute & 0x80) != 0;
    for (int line = 0; line < Font8x14Rows; ++line) {
        const uint8_t bits = Font8x14[character][line];
        uint8_t* pixel = &m.frame[row * Font8x14Rows + line][column * 8];
        for (int x = 0; x < 8; ++x) {
            const bool set = (bits & (0x80 >> x)) != 0;
            if (exclusiveOr)
                pixel[x] = set ? static_cast<uint8_t>(pixel[x] ^ colour) : pixel[x];
            else
                pixel[x] = set ? colour : background;
        }
    }
    if (exclusiveOr) {
        const int left = column * 8, top = row * Font8x14Rows;
        DropGraphicsText(m.graphicsText, left, top, left + 7, top + Font8x14Rows - 1);
    } else {
        PutGraphicsText(m.graphicsText, row, column, character, attribute);
    }
    ChargeTime(CostGraphicsCell);
}

bool InGraphicsMode() {
    return TheMachine().displayMode == EgaGraphicsMode;
}

struct Box {
    int top, left, bottom, right;
};

bool ClampBox(uint8_t top, uint8_t left, uint8_t bottom, uint8_t right, Box& box) {
    box = {top, left, bottom < ScreenRows ? bottom : ScreenRows - 1,
           right < ScreenColumns ? right : ScreenColumns - 1};
    return box.top <= box.bottom && box.left <= box.right;
}

} // namespace

void VideoSetCursorShape(uint16_t shape) {
    TheMachine().cursorShape = shape;
}

void VideoSetCursorPosition(uint8_t page, uint8_t row, uint8_t column) {
    Machine& m = TheMachine();
    m.cursorRow[page & 7] = row;
    m.cursorColumn[page & 7] = column;
}

CursorState VideoReadCursor(uint8_t page) {
    const Machine& m = TheMachine();
    return {m.cursorRow[page & 7], m.cursorColumn[page & 7], m.cursorShape};
}

void VideoScrollUp(uint8_t lines, uint8_t attribute, uint8_t top, uint8_t left, uint8_t bottom,
                   uint8_t right) {
    Box b;
    if (!ClampBox(top, left, bottom, right, b)) return;
    const int height = b.bottom - b.top + 1;
    const int n = (lines == 0 || lines >= height) ? height : lines;
    // The picture does not move, so text drawn into it is no longer where
    // its cells say: the box shows as the picture has it.
    if (InGraphicsMode())
        DropGraphicsText(TheMachine().graphicsText, b.left * 8, b.top * Font8x14Rows,
                         b.right * 8 + 7, b.bottom * Font8x14Rows + Font8x14Rows - 1);
    for (int r = b.top; r + n <= b.bottom; ++r)
        CopyRow(r + n, r, b.left, b.right);
    for (int r = b.bottom - n + 1; r <= b.bottom; ++r)
        BlankRow(r, b.left, b.right, attribute);
    ChargeTime(CostTextCell * static_cast<uint64_t>(height * (b.right - b.left + 1)));
}

void VideoWriteCharAttr(uint8_t page, uint8_t character, uint8_t attribute, uint16_t count) {
    const CursorState cursor = VideoReadCursor(page);
    int row = cursor.row < ScreenRows ? cursor.row : ScreenRows - 1;
    int column = cursor.column < ScreenColumns ? cursor.column : ScreenColumns - 1;
    // The run goes on into the next rows, never past the end of the page.
    const bool graphics = InGraphicsMode();
    for (uint16_t i = 0; i < count && row < ScreenRows; ++i) {
        if (graphics) {
            DrawCharacterCell(row, column, character, attribute);
        } else {
            uint8_t* cell = Cell(page, row, column);
            cell[0] = character;
            cell[1] = attribute;
        }
        if (++column == ScreenColumns) {
            column = 0;
            ++row;
        }
    }
    if (!graphics) ChargeTime(CostTextCell * count);
}

uint8_t VideoCurrentMode() {
    return TheMachine().displayMode;
}

void RingBell() {
    TheMachine().bellCount.fetch_add(1, std::memory_order_relaxed);
}

void DosWriteChar(uint8_t character) {
    Machine& m = TheMachine();
    const uint8_t page = m.activePage;
    int row = m.cursorRow[page & 7];
    int column = m.cursorColumn[page & 7];
    if (row >= ScreenRows) row = ScreenRows - 1;
    if (column >= ScreenColumns) column = ScreenColumns - 1;
    switch (character) {
    case 7:
        RingBell();
        return;
    case 8:
        if (column > 0) --column;
        break;
    case 10:
        ++row;
        break;
    case 13:
        column = 0;
        break;
    default:
        if (InGraphicsMode()) {
            // DOS's console output asks the teletype for the light grey it starts in.
            DrawCharacterCell(row, column, character, 0x07);
        } else {
            Cell(page, row, column)[0] = character; // the teletype keeps the cell's attribute
            ChargeTime(CostTextCell);
        }
        if (++column == ScreenColumns) {
            column = 0;
            ++row;
        }
        break;
    }
    if (row == ScreenRows) {
        // The new line takes the attribute under the cursor, as the BIOS does.
        const uint8_t attribute = Cell(page, ScreenRows - 1, column)[1];
        VideoScrollUp(1, attribute, 0, 0, ScreenRows - 1, ScreenColumns - 1);
        row = ScreenRows - 1;
    }
    VideoSetCursorPosition(page, static_cast<uint8_t>(row), static_cast<uint8_t>(column));
}

uint8_t DosReadKey() {
    return ReadKey();
}
