// Pictures of the machine's screen as PNG files, as the user sees it: the
// text screen through the 8x14 character generator, the graphics screen
// through the palette. 640x350 pixels either way.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "platform/machine/machine.h"

// The pieces RenderScreen is made of, for front ends that show the screen
// live: the text page (2000 cells of character and attribute) with blinking
// characters shown or hidden, and the frame buffer through a palette.
// pixels holds 640x350.
void RenderTextScreen(const uint8_t* cells, bool monochrome, bool blinkingShown, uint32_t* pixels);
// Text the BIOS drew into the picture (text, when given) shows in the
// adapter's text colours, whatever the palette.
void RenderGraphicsScreen(const uint8_t (&frame)[GraphicsHeight][GraphicsWidth],
                          const uint8_t (&palette)[16], uint32_t* pixels,
                          const GraphicsText* text = nullptr);

// The picture as colour numbers for front ends that send colour numbers
// (the terminal's pixel protocols): 0..15 through the palette, and the
// cells of text drawn in it in TextColourNumber, the adapter's sixteen text
// colours, which ShownColours gives after the palette's.
constexpr int ShownColourCount = 32;
constexpr uint8_t TextColourNumber(uint8_t colour) {
    return static_cast<uint8_t>(16 + (colour & 15));
}
void ShownColours(const uint8_t (&palette)[16], uint32_t (&rgb)[ShownColourCount]);
void PutGraphicsTextInto(const GraphicsText& text,
                         uint8_t (&numbers)[GraphicsHeight][GraphicsWidth]);

// The screen as it shows now: 640x350 pixels of 0xRRGGBB, row by row. The
// cursor is left out and blinking characters are shown steadily.
std::vector<uint32_t> RenderScreen(const Machine& m);

// A picture's rows at an aspect: 350 as the machine holds them, or 480 for
// 4:3, where row y shows the machine's row y*350/480, each row repeated as
// the window's whole-pixel scale repeats it. pixels holds 640x350.
int PictureHeight(PictureAspect aspect);
std::vector<uint32_t> AtAspect(std::vector<uint32_t> pixels, PictureAspect aspect);

// F12's picture of m's screen at its screenshot aspect, as PNG rows of RGB
// bytes (640 wide, PictureHeight(screenshotAspect) rows): what the window
// writes to a file and the page hands to the browser.
std::vector<uint8_t> ScreenRgb(const Machine& m);

// Writes the screen to path at the machine's screenshot aspect; on failure
// false and a message naming the file.
bool WriteScreenshot(const Machine& m, const std::string& path, std::string& error);
// The same for the machine this process runs on.
bool WriteScreenshot(const std::string& path, std::string& error);
// F12's picture: a new file at path, as NewScreenshotPath named it, or at
// the first free name after it where that was taken meanwhile; path gets
// the name it took. Nothing that has one of the names is replaced or
// written through (a link leading elsewhere among them), and with all
// taken it fails in one line naming path.
bool WriteNewScreenshot(const Machine& m, std::string& path, std::string& error);

// Where a screenshot (or, with the extension ".gif", a recording) taken at
// when goes in directory: vpc-YYYYMMDD-HHMMSS.png by the local time, with
// -2, -3, ... up to -99 after it where that name is taken (by a file or a
// link), so a picture never replaces an older one; with all taken, the last.
std::string NewScreenshotPath(const std::string& directory, std::time_t when,
                              const std::string& extension = ".png");
// The name after path among NewScreenshotPath's names (-2 after none), or
// none after -99 or for a name not of them.
std::string NextScreenshotPath(const std::string& path);
