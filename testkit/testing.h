// A machine for in-process tests: headless, unthrottled, and EndProgram
// unwinds to the test instead of ending the test process.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

#include "platform/dos/unwind.h"
#include "platform/driver/driver.h"
#include "platform/machine/machine.h"

// The disk directory this build made (every program file and document),
// for tests and tools that start the disk's programs.
const char* BuildDiskDirectory();

struct Settings;
// The settings LoadSettings reads with these variables set (a null value:
// unset) and every other as it is; the environment is put back after.
using SettingValue = std::pair<const char*, const char*>;
bool LoadSettingsWith(std::initializer_list<SettingValue> values, Settings& settings,
                      std::string& error);

// A fresh headless machine; adjust settings before it powers on.
void StartTestMachine(void (*adjust)(MachineSettings&) = nullptr);
// The same paced at a period PC's speed, on a clock of its own: charges and
// waits move the machine's clock, and nothing sleeps them off.
void StartPacedTestMachine();

// The cell at (column, row), 1-based, of a colour text page (0 at segment
// 0xB800, each next one a page on) in a machine's video RAM: the character,
// then the attribute. Tests name the cell, never its offset.
uint8_t* TextCell(Machine& machine, int column, int row, int page = 0);
// The same on the machine of the test.
uint8_t* TextCell(int column, int row, int page = 0);

// The attribute of the cell at (column, row).
uint8_t ScreenAttribute(int column, int row);
// The attributes of count cells from (column, row) as hex pairs, "2E 2E 2F",
// so a row's colours compare as one string.
std::string ScreenAttributes(int column, int row, int count);
// The same for a saved copy of a text page (2000 cells of character, attribute).
std::string AttributesIn(const uint8_t* page, int column, int row, int count);
// ScreenText and ScreenDump, the screen's text as a whole program's run reads
// it, come with the driver.
// The same as a failure message shows it: UTF-8, each row numbered, its
// trailing blanks left off.
std::string ScreenRowsForFailure();
// Whether the graphics screen shows a text from a text cell (1-based, 8x14
// pixels) on, as the BIOS draws it: the glyphs' pixels in colour on, the
// cells' others in colour off.
bool GraphicsTextShows(int column, int row, std::string_view text, uint8_t on, uint8_t off);
// The same in a picture as a front end shows it (640x350 of 0xRRGGBB, as
// RenderScreen gives): the glyphs in ink, the rest of their cells in paper.
bool PixelsShowText(const uint32_t* pixels, int column, int row, std::string_view text,
                    uint32_t ink, uint32_t paper);
