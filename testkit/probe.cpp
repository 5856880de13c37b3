// A program for the front ends' tests, in a pseudo-terminal or a window: a
// text screen of known cells and colours, each key it reads shown as a BIOS
// key word, pictures, a child on demand, and every way out the test types.
// w writes a line to standard error, o overflows the stack; g shows a
// picture in the standard palette, p one through a palette of its own, l
// rows of white and black by turns; k drops the keys that come before it
// reads again.
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "platform/dos/dos.h"
#include "platform/host/host.h"
#include "platform/machine/keyboard.h"
#include "platform/video/console.h"
#include "platform/video/graphics.h"

namespace {

void ShowProbeScreen(const char* line) {
    SetTextWindow(1, 1, 80, 25);
    SetTextBackground(1);
    SetTextColor(15);
    ClearWindow();
    WriteText("Probe ready");
    // Row 2: two full blocks in each of the sixteen text colours.
    MoveCursor(1, 2);
    for (uint8_t colour = 0; colour < 16; ++colour) {
        SetTextColor(colour);
        WriteText("\xDB\xDB");
    }
    MoveCursor(1, 3);
    SetTextColor(14);
    WriteText(line);
}

// Deep enough to run out of any stack; the depth check only keeps the
// compiler from calling it endless.
int Overflow(volatile char* previous, int depth) {
    volatile char frame[4096];
    frame[0] = static_cast<char>(previous[0] + 1);
    if (depth == 0x7FFFFFFF) return frame[0];
    return Overflow(frame, depth + 1) + frame[1];
}

void ShowPicture() {
    int16_t driver = EgaDriver, mode = EgaHighMode;
    OpenGraphics(driver, mode);
    SetBarFill(1, 4);
    FillBar(0, 0, 319, 349); // left half red, right half black
    ReadKeyWord();
    ReturnToTextMode();
}

// Sixteen bars of 40 pixels, colour numbers 0 to 15, colour 1 shown as
// hardware colour 38 instead of blue.
void ShowPaletteBars() {
    int16_t driver = EgaDriver, mode = EgaHighMode;
    OpenGraphics(driver, mode);
    for (int16_t colour = 0; colour < 16; ++colour) {
        SetBarFill(1, colour);
        FillBar(colour * 40, 0, colour * 40 + 39, 349);
    }
    PaletteRecord palette;
    DefaultPalette(palette);
    palette.colours[1] = 38;
    SetPalette(palette);
    ReadKeyWord();
    ReturnToTextMode();
}

// Every other row white, the rest black: how thick the window shows each
// row can be counted.
void ShowAlternateRows() {
    int16_t driver = EgaDriver, mode = EgaHighMode;
    OpenGraphics(driver, mode);
    SetBarFill(1, 15);
    for (int16_t y = 0; y < 350; y += 2)
        FillBar(0, y, 639, y);
    ReadKeyWord();
    ReturnToTextMode();
}

// Draws without pause until a key is pressed, and writes text between the
// lines, while the front end looks at the screen from its own thread.
void DrawUntilAKey() {
    int16_t driver = EgaDriver, mode = EgaHighMode;
    OpenGraphics(driver, mode);
    for (uint16_t step = 0; !KeyWaiting(); ++step) {
        for (int16_t x = 0; x < 320; ++x)
            PlotPixel(x, static_cast<int16_t>(step % 350), 4);
        SetDrawColor(static_cast<uint16_t>(1 + step % 15));
        DrawLine(320, 0, 639, static_cast<int16_t>(step % 350));
    }
    ReadKeyWord();
    ReturnToTextMode();
    for (int i = 0; i < 200 && !KeyWaiting(); ++i)
        ShowProbeScreen(i % 2 ? "drawing" : "writing");
}

// As a menu that throws away a key left over from before it: says so, takes
// a moment, then drops whatever is waiting before it reads again.
void DropKeysBeforeReading() {
    ShowProbeScreen("dropping keys");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    while (KeyWaiting())
        ReadKey();
}

void ProbeMain() {
    ShowProbeScreen("");
    // Where no screen can be looked at, the test learns here that the
    // program is up.
    if (std::getenv("PROBE_SAYS_READY") != nullptr) {
        std::printf("%s\n", "probe ready");
        std::fflush(stdout);
    }
    char line[64];
    for (;;) {
        const uint16_t key = ReadKeyWord();
        // Every key read, for tests that must know no other came.
        if (const char* log = std::getenv("PROBE_KEY_LOG")) {
            if (FILE* f = std::fopen(log, "a")) {
                std::fprintf(f, "%04X\n", key);
                std::fclose(f);
            }
        }
        switch (key & 0xFF) {
        case 'q':
            return;
        case 'e':
            EndProgram(3);
        case 'r':
            RunTimeError(2);
        case 'a':
            std::abort();
        case 's':
            raise(SIGSEGV);
            break;
        case 'b':
            WriteChar(7);
            break;
        case 'w':
            std::fprintf(stderr, "probe complaint\n");
            break;
        case 'o': {
            volatile char start[1] = {0};
            Overflow(start, 0);
            break;
        }
        case 'g':
            ShowPicture();
            break;
        case 'l':
            ShowAlternateRows();
            break;
        case 'p':
            ShowPaletteBars();
            break;
        case 'd':
            DrawUntilAKey();
            break;
        case 'k':
            DropKeysBeforeReading();
            continue;
        case 'c':
            RunProgram("A:\\CAROMY.EXE", "");
            std::snprintf(line, sizeof line, "child ended %04X", ChildExitCode());
            ShowProbeScreen(line);
            continue;
        default:
            break;
        }
        std::snprintf(line, sizeof line, "key %04X", key);
        ShowProbeScreen(line);
    }
}

} // namespace

int main(int argc, char** argv) {
    return RunOnMachine(argc, argv, ProbeMain);
}
