// Makes the desktop entries' icons from the programs' own screens: each
// program of the disk runs on a headless machine from a few keys, and a
// piece of its screen, square as a monitor of the time showed it (640x350
// at 4:3), is scaled to each icon size.
//   vpcicons OUTPUT_DIR      writes vpcdisk-NAME-SIZE.png for every program
#include <png.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/keys.h"
#include "platform/display/screenshot.h"
#include "platform/driver/driver.h"
#include "platform/machine/keyboard.h"
#include "platform/machine/screen_reading.h"

namespace {

constexpr int Patience = 20000; // milliseconds; a generous bound, not a measure
constexpr int Sizes[] = {64, 128, 256};

// One step towards the screen an icon shows: wait for a text, press a key
// once the program reads keys, or let it draw for a while.
struct Step {
    enum Kind { WaitText, Key, Draw } kind;
    const char* text = nullptr;
    uint16_t key = 0;
    int milliseconds = 0;
};

Step WaitFor(const char* text) {
    return {Step::WaitText, text};
}
Step Press(uint16_t key) {
    return {Step::Key, nullptr, key};
}
Step DrawFor(int milliseconds) {
    return {Step::Draw, nullptr, 0, milliseconds};
}

// The piece of the screen: 4:3 of 640x350 makes a pixel 1.37 times as
// tall as wide, so a square shows as width = height * 640 / 350 * 3 / 4.
struct Piece {
    int x, y, height;
    int Width() const { return height * 640 * 3 / (350 * 4); }
};

struct Icon {
    const char* name; // the launcher's command
    const char* programFile;
    std::vector<Step> steps;
    Piece piece;
};

const Icon icons[] = {
    {"vortle",
     "VORTLE.EXE",
     {WaitFor("CURRENT SETTINGS"), Press(KeyWordForCharacter(KeyEnter)), WaitFor("AutoCycle"),
      Press(KeyWordForCharacter('g')), DrawFor(3000)},
     {183, 75, 200}},
    {"frostlin",
     "FROSTLIN.EXE",
     {Press(KeyWordForCharacter(KeySpace)), DrawFor(1500)},
     {138, 25, 300}},
    {"tessarin",
     "TESSARIN.EXE",
     {WaitFor("Tessarin"), Press(ExtendedKeyWord(ScanRight)), Press(KeyWordForCharacter(KeyEnter)),
      WaitFor("Pipewyn")},
     {96, 0, 112}},
};

// Paced, four times a period PC, so a picture is as the user sees it after
// four times the time drawn (and a build waits a second for all); the seed
// gives the same figures every build.
constexpr int Pace = 4;
void Paced(MachineSettings& s) {
    s.speedMax = false;
    s.speed = Pace;
    s.seeded = true;
    s.seed = 1987;
}

bool RunSteps(ProgramRun& run, const Icon& icon, std::string& error) {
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
        case Step::Draw:
            std::this_thread::sleep_for(std::chrono::milliseconds(step.milliseconds / Pace));
            break;
        }
    }
    return true;
}

// Each icon pixel is the mean of the screen pixels it covers (at least one).
std::vector<uint32_t> Scaled(const std::vector<uint32_t>& screen, const Piece& piece, int size) {
    std::vector<uint32_t> icon(static_cast<std::size_t>(size * size));
    const int width = piece.Width();
    for (int y = 0; y < size; ++y) {
        const int y0 = piece.y + y * piece.height / size;
        const int y1 = std::max(y0 + 1, piece.y + (y + 1) * piece.height / size);
        for (int x = 0; x < size; ++x) {
            const int x0 = piece.x + x * width / size;
            const int x1 = std::max(x0 + 1, piece.x + (x + 1) * width / size);
            uint32_t r = 0, g = 0, b = 0, n = 0;
            for (int sy = y0; sy < y1; ++sy)
                for (int sx = x0; sx < x1; ++sx) {
                    const uint32_t p = screen[static_cast<std::size_t>(sy * GraphicsWidth + sx)];
                    r += p >> 16 & 0xFF;
                    g += p >> 8 & 0xFF;
                    b += p & 0xFF;
                    ++n;
                }
            icon[static_cast<std::size_t>(y * size + x)] = (r / n) << 16 | (g / n) << 8 | b / n;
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
        ProgramRun run;
        std::string error;
        if (!StartProgramRun(run, icon.programFile, Paced) || !RunSteps(run, icon, error)) {
            std::fprintf(stderr, "vpcicons: %s: %s\n", icon.programFile,
                         run.error.empty() ? error.c_str() : run.error.c_str());
            return 1;
        }
        std::vector<uint32_t> screen;
        {
            const ScreenReading reading; // the program draws on meanwhile
            screen = RenderScreen(TheMachine());
        }
        StopProgramRun(run);
        for (const int size : Sizes) {
            const std::string path =
                out + "/vpcdisk-" + icon.name + "-" + std::to_string(size) + ".png";
            if (!WritePng(path, Scaled(screen, icon.piece, size), size)) {
                std::fprintf(stderr, "vpcicons: cannot write %s\n", path.c_str());
                return 1;
            }
        }
    }
    return 0;
}
