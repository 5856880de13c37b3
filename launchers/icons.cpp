// Makes the desktop entries' icons from the programs' own screens: each
// program of the disk runs on a headless machine from a few keys, and a
// piece of its screen, square as a monitor of the time showed it (640x350
// at 4:3), is scaled to each icon size. A picture is taken after a fixed
// count of the program's drawing steps, never after a time, and the
// machine is seeded, so every build makes the same files.
//   vpcicons OUTPUT_DIR      writes vpcdisk-NAME-SIZE.png for every program
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/base/keys.h"
#include "platform/display/screenshot.h"
#include "platform/driver/driver.h"
#include "platform/machine/keyboard.h"
#include "platform/machine/screen_reading.h"

namespace {

constexpr int Patience = 20000; // milliseconds; a generous bound, not a measure
constexpr int Sizes[] = {16, 24, 32, 48, 64, 128, 256};

// One step towards the screen an icon shows: wait for a text, or press a
// key once the program reads keys.
struct Step {
    enum Kind { WaitText, Key } kind;
    const char* text = nullptr;
    uint16_t key = 0;
};

Step WaitFor(const char* text) {
    return {Step::WaitText, text};
}
Step Press(uint16_t key) {
    return {Step::Key, nullptr, key};
}

// The piece of the screen: 4:3 of 640x350 makes a pixel 1.37 times as
// tall as wide, so a square shows as width = height * 640 / 350 * 3 / 4.
struct Piece {
    int x, y, height;
    int Width() const { return height * 640 * 3 / (350 * 4); }
};

// What an icon of up to largest pixels shows: the screen after this many
// of the program's drawing steps since the last key (its key polls; 0 for
// a screen that is whole once its text shows), and the piece of it. A
// small icon may show another moment and a smaller piece, with strokes
// bold enough to stay a pixel or more wide.
struct Shot {
    int largest;
    uint32_t drawingSteps;
    Piece piece;
};

struct Icon {
    const char* name; // the launcher's command
    const char* programFile;
    std::vector<Step> steps;
    std::vector<Shot> shots; // by largest size, ascending; the last takes every larger size
};

// Vortle: its GO picture at 15000 steps, mirrored squiggles that fill the
// middle; the small icons the dense heart of it, where the four quadrants
// meet in bright magenta and cyan. Frostlin: the first figure at 60
// generations, a bold plus that keeps its shape at 16 pixels; the large
// icons a later figure, a pinwheel of coloured frames, quarter-turn
// symmetric. Tessarin: its Run menu pulled down, the menu whole on the
// blue desktop with a strip of the green menu bar above and no word cut.
const std::vector<Icon> icons = {
    {"vortle",
     "VORTLE.EXE",
     {WaitFor("CURRENT SETTINGS"), Press(KeyWordForCharacter(KeyEnter)), WaitFor("AutoCycle"),
      Press(KeyWordForCharacter('g'))},
     {{32, 15000, {224, 105, 140}}, {256, 15000, {149, 50, 250}}}},
    {"frostlin",
     "FROSTLIN.EXE",
     {Press(KeyWordForCharacter(KeySpace))},
     {{32, 60, {155, 55, 240}}, {256, 180, {155, 55, 240}}}},
    {"tessarin",
     "TESSARIN.EXE",
     {WaitFor("Tessarin"), Press(ExtendedKeyWord(ScanRight)), Press(KeyWordForCharacter(KeyEnter)),
      WaitFor("Pipewyn")},
     {{256, 0, {97, 12, 104}}}},
};

// The run's settings before it starts: unthrottled (only the count of
// steps matters), seeded, so the figures are the same every build, and the
// stop at the shot's count of steps.
uint32_t stopAt = 0;
void ForShot(MachineSettings& s) {
    s.speedMax = true;
    s.seeded = true;
    s.seed = 1987;
    s.stopAtKeyPoll = stopAt;
}

bool RunSteps(ProgramRun& run, const Icon& icon, const Shot& shot, std::string& error) {
    for (const Step& step : icon.steps) {
        switch (step.kind) {
        case Step::WaitText:
            if (!WaitForTextAnywhere(run, step.text, Patience)) {
                error = std::string("no \"") + step.text + "\" on the screen";
                return false;
            }
            break;
        case Step::Key:
            if (!WaitUntilReadingKeys(Patience) || !PushKey(step.key)) {
                error = "the program reads no keys";
                return false;
            }
            break;
        }
    }
    if (shot.drawingSteps != 0 && !WaitForKeyPollStop(Patience)) {
        error = "the program did not draw its " + std::to_string(shot.drawingSteps) + " steps";
        return false;
    }
    return true;
}

// The screen's light, not its sRGB numbers, is what an icon pixel
// averages: a thin bright line on black then stays bright where it covers
// a part of the pixel, as it does to the eye.
struct LinearLight {
    double level[256];
    LinearLight() {
        for (int i = 0; i < 256; ++i) {
            const double c = i / 255.0;
            level[i] = c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        }
    }
    // The sRGB number whose light is nearest: the same bytes on every build.
    uint32_t Number(double light) const {
        const double* above = std::lower_bound(level, level + 256, light);
        if (above == level) return 0;
        if (above == level + 256) return 255;
        const bool lower = light - above[-1] < *above - light;
        return static_cast<uint32_t>(above - level) - (lower ? 1 : 0);
    }
};
const LinearLight light;

std::vector<uint32_t> Scaled(const std::vector<uint32_t>& screen, const Piece& piece, int size) {
    std::vector<uint32_t> icon(static_cast<std::size_t>(size * size));
    const int width = piece.Width();
    for (int y = 0; y < size; ++y) {
        const int y0 = piece.y + y * piece.height / size;
        const int y1 = std::max(y0 + 1, piece.y + (y + 1) * piece.height / size);
        for (int x = 0; x < size; ++x) {
            const int x0 = piece.x + x * width / size;
            const int x1 = std::max(x0 + 1, piece.x + (x + 1) * width / size);
            double r = 0, g = 0, b = 0;
            int n = 0;
            for (int sy = y0; sy < y1; ++sy)
                for (int sx = x0; sx < x1; ++sx) {
                    const uint32_t p = screen[static_cast<std::size_t>(sy * GraphicsWidth + sx)];
                    r += light.level[p >> 16 & 0xFF];
                    g += light.level[p >> 8 & 0xFF];
                    b += light.level[p & 0xFF];
                    ++n;
                }
            icon[static_cast<std::size_t>(y * size + x)] =
                light.Number(r / n) << 16 | light.Number(g / n) << 8 | light.Number(b / n);
        }
    }
    return icon;
}

bool WritePng(const std::string& path, const std::vector<uint32_t>& pixels, int size) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    bool ok = info != nullptr;
    if (ok && setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file);
        png_set_IHDR(png, info, static_cast<png_uint_32>(size), static_cast<png_uint_32>(size), 8,
                     PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        std::vector<png_byte> row(static_cast<std::size_t>(size * 3));
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                const uint32_t p = pixels[static_cast<std::size_t>(y * size + x)];
                row[static_cast<std::size_t>(x * 3)] = static_cast<png_byte>(p >> 16);
                row[static_cast<std::size_t>(x * 3 + 1)] = static_cast<png_byte>(p >> 8);
                row[static_cast<std::size_t>(x * 3 + 2)] = static_cast<png_byte>(p);
            }
            png_write_row(png, row.data());
        }
        png_write_end(png, nullptr);
    } else {
        ok = false;
    }
    png_destroy_write_struct(&png, &info);
    return std::fclose(file) == 0 && ok;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: vpcicons OUTPUT_DIR\n");
        return 2;
    }
    const std::string out = argv[1];
    for (const Icon& icon : icons) {
        for (std::size_t i = 0; i < icon.shots.size(); ++i) {
            const Shot& shot = icon.shots[i];
            ProgramRun run;
            std::string error;
            stopAt = shot.drawingSteps;
            if (!StartProgramRun(run, icon.programFile, ForShot) ||
                !RunSteps(run, icon, shot, error)) {
                std::fprintf(stderr, "vpcicons: %s: %s\n", icon.programFile,
                             run.error.empty() ? error.c_str() : run.error.c_str());
                return 1;
            }
            std::vector<uint32_t> screen;
            {
                const ScreenReading reading; // a program with no stop may draw on
                screen = RenderScreen(TheMachine());
            }
            StopProgramRun(run);
            const int smallest = i == 0 ? 0 : icon.shots[i - 1].largest + 1;
            for (const int size : Sizes) {
                if (size < smallest || (size > shot.largest && i + 1 < icon.shots.size())) continue;
                const std::string path =
                    out + "/vpcdisk-" + icon.name + "-" + std::to_string(size) + ".png";
                if (!WritePng(path, Scaled(screen, shot.piece, size), size)) {
                    std::fprintf(stderr, "vpcicons: cannot write %s\n", path.c_str());
                    return 1;
                }
            }
        }
    }
    return 0;
}
