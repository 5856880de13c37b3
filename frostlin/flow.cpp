#include "frostlin/flow.h"

#include <string>
#include <string_view>

#include "frostlin/boxes.h"
#include "frostlin/frostlin.h"
#include "frostlin/menus.h"
#include "platform/base/keys.h"
#include "platform/dos/dos.h"
#include "platform/machine/keyboard.h"
#include "platform/video/console.h"
#include "platform/video/graphics.h"

namespace {

// A figure takes 147456 bytes; the check leaves room for the rest of the
// program. The message has always spoken of 256k.
constexpr uint32_t MemoryNeeded = 190000;

constexpr uint8_t TextRed = 4;
constexpr uint8_t FrameMagenta = 5;
constexpr uint8_t TitleMagenta = 13;
constexpr uint8_t Black = 0;

constexpr std::string_view MakersNotice = "Crystals Grown by Quarter Turns";

bool IsQuitKey(uint8_t key) {
    return key == KeyEsc || key == 'Q' || key == 'q';
}

void WriteAt(int column, int row, std::string_view text) {
    MoveCursor(column, row);
    WriteText(text);
}

// Start-up failures go on the text screen in red, two lines down.
void WriteFailure(std::string_view message, int lineEnds) {
    ClearWindow();
    SetTextColor(TextRed);
    WriteLine();
    WriteLine();
    WriteText(message);
    for (int i = 0; i < lineEnds; ++i)
        WriteLine();
}

// Written row by row as one stream, the rows between the first and the last
// wrapping on their own; the last row stops one short of the corner so the
// screen does not scroll.
void DrawTitleFrame() {
    const std::string across = Repeated(DoubleHorizontal, 76);
    const std::string blanks = Repeated(' ', 76);
    WriteText(' ' + (DoubleTopLeft + across) + DoubleTopRight);
    WriteLine();
    WriteText(std::string{DoubleTopLeft, DoubleBottomRight} + blanks +
              std::string{DoubleBottomLeft, DoubleTopRight});
    for (int row = 3; row <= 23; ++row)
        WriteText(DoubleVertical + Repeated(' ', 78) + DoubleVertical);
    WriteText(std::string{DoubleBottomLeft, DoubleTopRight} + blanks +
              std::string{DoubleTopLeft, DoubleBottomRight});
    WriteText(' ' + (DoubleBottomLeft + across) + DoubleBottomRight);
}

void DrawTitleBox() {
    const std::string across = Repeated(DoubleHorizontal, 40);
    WriteAt(20, 3, DoubleTopLeft + across + DoubleTopRight);
    for (int row = 4; row <= 6; ++row) {
        WriteAt(20, row, std::string{DoubleVertical});
        WriteAt(61, row, std::string{DoubleVertical});
    }
    WriteAt(20, 7, DoubleBottomLeft + across + DoubleBottomRight);
    WriteAt(21 + (40 - static_cast<int>(MakersNotice.size())) / 2, 6, MakersNotice);
}

// The reminder of the run keys, blue on grey, with stepped corners.
constexpr std::string_view KeyBoxLines[] = {
    "While Frostlin is running:", "\"Q\" or <Esc> Will Quit",        "\"P\" Will Pause",
    "\"R\" Will Return Here",     "Any Other Key Restarts Frostlin",
};

void DrawKeyBox() {
    const std::string across = Repeated(DoubleHorizontal, 32);
    const std::string blanks = Repeated(' ', 32);
    WriteAt(23, 10, ' ' + (DoubleTopLeft + across) + DoubleTopRight + ' ');
    WriteAt(22, 11,
            " " + std::string{DoubleTopLeft, DoubleBottomRight} + blanks +
                std::string{DoubleBottomLeft, DoubleTopRight} + " ");
    int row = 12;
    for (std::string_view line : KeyBoxLines) {
        const int left = (34 - static_cast<int>(line.size())) / 2;
        std::string interior = Repeated(' ', left) + std::string(line);
        interior += Repeated(' ', 34 - static_cast<int>(interior.size()));
        WriteAt(22, row++, ' ' + (DoubleVertical + interior) + DoubleVertical + ' ');
    }
    WriteAt(22, 17,
            " " + std::string{DoubleBottomLeft, DoubleTopRight} + blanks +
                std::string{DoubleTopLeft, DoubleBottomRight} + " ");
    WriteAt(23, 18, ' ' + (DoubleBottomLeft + across) + DoubleBottomRight + ' ');

    SetTextColor(FrameMagenta);
    WriteAt(31, 13, "Q");
    WriteAt(37, 13, "<Esc>");
    WriteAt(35, 14, "P");
    WriteAt(32, 15, "R");
}

void DrawTitleScreen() {
    SetTextWindow(1, 1, 80, 25);
    SetTextColor(Black);
    SetTextBackground(Black);
    ClearWindow();
    SetTextColor(FrameMagenta);
    DrawTitleFrame();
    DrawTitleBox();

    MoveCursor(34, 4);
    SetTextColor(TitleMagenta);
    WriteText("The Frostlin");

    SetTextColor(TextBlue);
    SetTextBackground(PanelGrey);
    DrawKeyBox();

    SetTextBackground(Black);
    SetTextColor(FrameMagenta);
    WriteAt(23, 21, "Bash a \"C\" to Customize Frostlin or");
    SetTextColor(TitleMagenta);
    WriteAt(31, 21, "C");
    SetTextColor(FrameMagenta);
    WriteAt(26, 22, "Any Other Key to Continue...");
}

void WaitGenerationDelay() {
    // No delay is no wait at all: not even a trip to the clock.
    if (Frostlin.settings.GenerationDelay > 0) WaitMilliseconds(Frostlin.settings.GenerationDelay);
}

} // namespace

void TitleScreen() {
    for (;;) {
        DrawTitleScreen();
        Frostlin.LastKey = ReadKey();
        if (IsQuitKey(Frostlin.LastKey)) QuitProgram();
        if (Frostlin.LastKey != 'C' && Frostlin.LastKey != 'c') return;
        CustomizationMenu();
    }
}

void OpenFigureScreen() {
    int16_t driver = DetectDriver;
    int16_t mode = EgaHighMode;
    OpenGraphics(driver, mode);
    int16_t error = GraphicsError();
    if (error == GraphicsOk) {
        SelectFont(SmallFont, 0, 4);
        error = GraphicsError();
    }
    if (error != GraphicsOk) {
        WriteFailure("       SORRY You must have 256k EGA to run Frostlin!", 3);
        EndProgram(1);
    }
    SetTextAlign(0, 2); // left and top: the run keys' reminder hangs from its point
    ApplyColorScheme();
}

void RunFigures() {
    const CrystalSettings& settings = Frostlin.settings;
    const CrystalFigure& figure = Frostlin.figure;
    for (;;) {
        GrowGeneration();
        WaitGenerationDelay();
        if (!KeyWaiting() && figure.TipCount != settings.BranchLimit) continue;
        if (figure.TipCount != settings.BranchLimit) {
            Frostlin.LastKey = ReadKey();
            const uint8_t key = Frostlin.LastKey;
            if (IsQuitKey(key)) QuitProgram();
            if (key == 'R' || key == 'r') {
                ReturnToTitle();
            } else if (key == 'P' || key == 'p') {
                // The growth stands still until the next key, which is then
                // only tested against the quit keys.
                Frostlin.LastKey = ReadKey();
            } else {
                RestartFigure();
            }
        } else {
            FinishFigure();
            if (settings.PauseBetweenFigures) Frostlin.LastKey = ReadKey();
            RestartFigure();
        }
        if (IsQuitKey(Frostlin.LastKey)) QuitProgram();
    }
}

void RestartFigure() {
    ReleaseFigure();
    NewFigure();
    if (KeyWaiting()) Frostlin.LastKey = ReadKey();
}

void ReturnToTitle() {
    ReturnToTextMode();
    ReleaseFigure();
    TitleScreen();
    OpenFigureScreen();
    NewFigure();
}

void InitializationError() {
    WriteText("Sorry, Pal... Some Damned Initialization Error!");
    // A failure: a launcher must see it as one and leave the message up.
    EndProgram(1);
}

void QuitProgram() {
    ReturnToTextMode();
    ClearWindow();
    SelectTextMode(static_cast<uint8_t>(Frostlin.SavedTextMode));
    EndProgram(0);
}

void FrostlinMain() {
    Frostlin.SavedTextMode = StartupTextMode();
    if (FreeMemory() < MemoryNeeded) {
        WriteFailure("       SORRY You must have 256k free to run Frostlin!", 1);
        EndProgram(1);
    }
    if (RegisterGraphicsDriver() < 0) InitializationError();
    if (RegisterSmallFont() < 0) InitializationError();

    SetDefaultSettings(Frostlin.settings);
    Frostlin.FirstFigure = true;

    // Started with /S, as a screen saver starts it: the figures at once.
    const std::string word = ProgramArgument(1);
    if (word != "/S" && word != "/s") TitleScreen();
    OpenFigureScreen();
    NewFigure();
    RunFigures();
}
