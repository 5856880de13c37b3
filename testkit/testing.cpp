/*
 * Helpers that start a machine inside the test process and read back what its screen shows. A test
 * first calls StartTestMachine or its paced form, then runs code that draws; the readers without a
 * page, picture or machine argument look at the one machine TheMachine returns. Text is read as
 * character and attribute bytes in video RAM, graphics by comparing pixels with the glyphs of the
 * 8x14 font. LoadSettingsWith stands apart: it changes the process environment for the length of
 * one call.
 */
#include "testkit/testing.h"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

#include "platform/base/codepage437.h"
#include "platform/dos/dos.h"
#include "platform/dos/printer.h"
#include "platform/driver/driver.h"
#include "platform/fonts/font8x14.h"
#include "platform/host/settings.h"
#include "platform/machine/governor.h"
#include "platform/machine/keyboard.h"
#include "platform/machine/screen_reading.h"
#include "platform/video/console.h"

const char* BuildDiskDirectory() {
    return VPC_BUILD_DISK;
}

bool LoadSettingsWith(std::initializer_list<SettingValue> values, Settings& settings,
                      std::string& error) {
    std::vector<std::pair<const char*, std::optional<std::string>>> before;
    for (const auto& [variable, value] : values) {
        const char* was = std::getenv(variable);
        // The value is copied because the pointer from getenv may not outlive the setenv or
        // unsetenv below; nullopt keeps an unset variable apart from an empty one.
        before.emplace_back(variable, was ? std::optional<std::string>(was) : std::nullopt);
        if (value != nullptr)
            setenv(variable, value, 1);
        else
            unsetenv(variable);
    }
    // The result is held so that the environment is put back on failure too.
    const bool ok = LoadSettings(settings, error);
    for (const auto& [variable, was] : before)
        if (was)
            setenv(variable, was->c_str(), 1);
        else
            unsetenv(variable);
    return ok;
}

void StartTestMachine(void (*adjust)(MachineSettings&)) {
    // A test's machine with a setting it cannot take would test something
    // else than it says.
    if (std::string error; !CreateHeadlessMachine(adjust, error)) {
        std::fprintf(stderr, "the test machine: %s\n", error.c_str());
        std::abort();
    }
    UnwindProgramEnds();
    SetIoChecking(true);
    ClearKeyboard();
    ResetConsole();
}

void StartPacedTestMachine() {
    StartTestMachine([](MachineSettings& s) {
        s.speedMax = false;
        s.speed = 1;
    });
    RunOnVirtualTimeOnly();
}

uint8_t* TextCell(Machine& machine, int column, int row, int page) {
    // A segment counts 16-byte paragraphs, so 0xB800 becomes address 0xB8000 before the base is
    // taken off. Within an 80-column page, column 3 of row 2 is at (1 * 80 + 2) * 2 = byte 164.
    const uint32_t pageStart = (ColourTextSegment << 4) - VideoRamBase + page * TextPageBytes;
    return &machine.videoRam[pageStart + ((row - 1) * ScreenColumns + (column - 1)) * 2];
}

uint8_t* TextCell(int column, int row, int page) {
    return TextCell(TheMachine(), column, row, page);
}

uint8_t ScreenAttribute(int column, int row) {
    const ScreenReading reading;
    const uint8_t* page = VisibleTextPage(TheMachine());
    return page[((row - 1) * ScreenColumns + (column - 1)) * 2 + 1];
}

std::string AttributesIn(const uint8_t* page, int column, int row, int count) {
    const ScreenReading reading;
    static const char hex[] = "0123456789ABCDEF";
    std::string text;
    for (int i = 0; i < count; ++i) {
        const int cell = (row - 1) * ScreenColumns + (column - 1) + i;
        // A run goes on into the next row but stops at the page's end: five cells from column 79
        // of row 25 give only cells 1998 and 1999, two pairs.
        if (cell < 0 || cell >= ScreenColumns * ScreenRows) break;
        const uint8_t a = page[cell * 2 + 1];
        if (!text.empty()) text += ' ';
        text += hex[a >> 4];
        text += hex[a & 15];
    }
    return text;
}

std::string ScreenAttributes(int column, int row, int count) {
    return AttributesIn(VisibleTextPage(TheMachine()), column, row, count);
}

std::string ScreenRowsForFailure() {
    std::string rows;
    for (int row = 1; row <= ScreenRows; ++row) {
        std::string text = ScreenText(1, row, ScreenColumns);
        // For a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole text
        // goes and just the row number is left.
        text.erase(text.find_last_not_of(' ') + 1);
        char number[8];
        std::snprintf(number, sizeof number, "%2d| ", row);
        rows += number + Cp437ToUtf8(text) + '\n';
    }
    return rows;
}

namespace {

// Whether every pixel of the text's cells from (column, row) is what
// expected (x, y, glyph bit) says.
template <class Expected>
bool TextCellsAre(int column, int row, std::string_view text, Expected expected) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Without the cast, a character above 0x7F would be a negative index where char is signed.
        const uint8_t* glyph = Font8x14[static_cast<uint8_t>(text[i])];
        const int left = (column - 1 + static_cast<int>(i)) * 8;
        for (int line = 0; line < Font8x14Rows; ++line)
            for (int x = 0; x < 8; ++x)
                if (!expected(left + x, (row - 1) * Font8x14Rows + line,
                              (glyph[line] & (0x80 >> x)) != 0))
                    return false;
    }
    return true;
}

} // namespace

bool GraphicsTextShows(int column, int row, std::string_view text, uint8_t on, uint8_t off) {
    const ScreenReading reading;
    const Machine& m = TheMachine();
    return TextCellsAre(column, row, text, [&m, on, off](int x, int y, bool set) {
        return m.frame[y][x] == (set ? on : off);
    });
}

bool PixelsShowText(const uint32_t* pixels, int column, int row, std::string_view text,
                    uint32_t ink, uint32_t paper) {
    return TextCellsAre(column, row, text, [pixels, ink, paper](int x, int y, bool set) {
        // The picture is one flat array, row after row, GraphicsWidth pixels each.
        return pixels[y * GraphicsWidth + x] == (set ? ink : paper);
    });
}
