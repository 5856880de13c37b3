// A program for the window front end's tests: a text screen of known cells
// and colours, each key it reads shown as a BIOS key word, a picture of all
// sixteen colours through a palette of its own, and a child on demand.
#include <cstdio>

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
    WriteText("Window probe ready");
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

// Sixteen bars of 40 pixels, colour numbers 0 to 15, colour 1 shown as
// hardware colour 38 instead of blue.
void ShowPicture() {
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

void ProbeMain() {
    ShowProbeScreen("");
    char line[64];
    for (;;) {
        const uint16_t key = ReadKeyWord();
        switch (key & 0xFF) {
        case 'q':
            return;
        case 'e':
            EndProgram(3);
        case 'b':
            WriteChar(7);
            break;
        case 'g':
            ShowPicture();
            break;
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
