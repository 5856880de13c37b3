// A stand-in for a program of the disk that is not on this copy: it says so
// on a framed screen, waits for a key and ends with exit code 0.
#include <string>

#include "platform/dos/dos.h"
#include "platform/host/host.h"
#include "platform/machine/keyboard.h"
#include "platform/video/console.h"

namespace {

void StandInMain() {
    const std::string name = STANDIN_NAME;
    SetTextWindow(1, 1, 80, 25);
    SetTextBackground(1);
    SetTextColor(15);
    ClearWindow();
    const int left = 16, top = 9, width = 48, height = 7;
    // Double-line frame in code page 437.
    MoveCursor(left, top);
    WriteChar(static_cast<char>(201));
    for (int i = 0; i < width - 2; ++i)
        WriteChar(static_cast<char>(205));
    WriteChar(static_cast<char>(187));
    for (int r = 1; r < height - 1; ++r) {
        MoveCursor(left, top + r);
        WriteChar(static_cast<char>(186));
        WriteText("", width - 2);
        WriteChar(static_cast<char>(186));
    }
    MoveCursor(left, top + height - 1);
    WriteChar(static_cast<char>(200));
    for (int i = 0; i < width - 2; ++i)
        WriteChar(static_cast<char>(205));
    WriteChar(static_cast<char>(188));

    const std::string line1 = name + " is not on this copy of the disk.";
    const std::string line2 = "Press any key to go back.";
    SetTextColor(14);
    MoveCursor(left + (width - static_cast<int>(line1.size())) / 2, top + 2);
    WriteText(line1);
    SetTextColor(7);
    MoveCursor(left + (width - static_cast<int>(line2.size())) / 2, top + 4);
    WriteText(line2);
    MoveCursor(1, 25);
    if (ReadKey() == 0) ReadKey();
}

} // namespace

PROGRAM_MEMORY_NEED(32);

int main(int argc, char** argv) {
    return RunOnMachine(argc, argv, StandInMain);
}
