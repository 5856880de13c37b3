/*
 * Draws the pictures and brings the user back to the menu. Both commands hide the settings window,
 * enter graphics, draw, and return to text mode before acting on the key that ended the picture: a
 * quit key ends the program, another key redraws the menu screen. AutoCycle writes its choices
 * into the shared Vortle settings and colour table, so they stay in force afterwards.
 */
#include "vortle/pictures.h"

#include "platform/base/keys.h"
#include "platform/dos/dos.h"
#include "platform/dos/random.h"
#include "platform/machine/keyboard.h"
#include "platform/video/console.h"
#include "platform/video/graphics.h"
#include "tui/menubar.h"
#include "tui/window.h"
#include "vortle/colours.h"
#include "vortle/engine.h"
#include "vortle/settings.h"
#include "vortle/vortle.h"

namespace {

constexpr uint8_t QuitKeys[] = {KeyEsc, 'Q', 'q'};

struct FooterPiece {
    uint8_t colour;
    const char* text;
};

constexpr FooterPiece Footer[] = {
    {14, "               Use: "}, {15, "FILE + GO! "},     {14, "or "},
    {15, "FILE + AutoCycle "},    {14, "to show Vortles"},
};

// Leaves without returning to RunVortle, so the saved cursor shape has to be restored here too.
[[noreturn]] void EndFromPicture() {
    SetCursorShape(Vortle.SavedCursorShape);
    EndProgram(0);
}

} // namespace

bool IsQuitKey(uint8_t key) {
    for (uint8_t q : QuitKeys)
        if (key == q) return true;
    return false;
}

void ShowMenuScreen() {
    HideCursor();
    ResetScreenWindow();
    SetTextBackground(0);
    ClearWindow();
    ShowMenuBar(Vortle.VortleMenu);
    ShowWindow(Vortle.SettingsWindow);
    // The footer's position is counted on the whole screen, so the settings window just shown must
    // not stay the current one.
    ResetScreenWindow();
    MoveCursor(1, 25);
    SetTextBackground(2);
    ClearToEndOfLine();
    for (const FooterPiece& piece : Footer) {
        SetTextColor(piece.colour);
        WriteText(piece.text);
    }
}

void RunGo() {
    ClearEchoRing();
    HideWindow(Vortle.SettingsWindow);
    ChooseRunVariant();
    EnterGraphicsScreen();
    RunChosenVariant();
    ReturnToTextMode();
    // The run stopped because a key was waiting and left it unread, so this picks up that same
    // key.
    const uint8_t key = ReadKey();
    if (IsQuitKey(key)) EndFromPicture();
    // Of an extended key only the 0 is read here; the command loop drops
    // the scan code.
    ShowMenuScreen();
}

void ApplyPresetOne() {
    VortleSettings& s = Vortle.settings;
    s.StepCount = 2;
    s.VortleCount = 3;
    s.Straight = 1;
    s.Average = 2222;
    s.Echo = 4444;
}

void ApplyPresetTwo() {
    VortleSettings& s = Vortle.settings;
    s.StepCount = 1;
    s.VortleCount = 4;
    s.Straight = 8;
    s.Average = 1111;
    s.Echo = 1111;
}

void ChooseAutoCycleSettings() {
    const uint16_t c = RandomBelow(6);
    if (c == 0) return ApplyPresetOne();
    if (c == 1) return ApplyPresetTwo();
    VortleSettings& s = Vortle.settings;
    // 0 becomes 1, so one step is twice as likely as two, three or four.
    s.StepCount = static_cast<int16_t>(RandomBelow(5));
    if (s.StepCount == 0) s.StepCount = 1;
    s.VortleCount = static_cast<int16_t>(RandomBelow(10) + 1);
    s.Straight = static_cast<int16_t>(RandomBelow(10) + 1);
    s.Average = static_cast<int16_t>(RandomBelow(3333) + 100);
    // A longer Straight lowers the ceiling of Echo: with Straight 1 the range is 100 to 9998, with
    // Straight 10 it is 100 to 998.
    s.Echo =
        static_cast<int16_t>(RandomBelow(static_cast<uint16_t>(9999 / s.Straight - 100)) + 100);
}

void ChooseAutoCycleTable() {
    static const PredefinedTable* const tables[] = {&GreenTable, &MagentaTable, &BrownTable,
                                                    &BlueTable,  &RedTable,     &MultiTable};
    // Six draws in ten take a predefined table, two a one-colour table and two a three-colour one.
    const uint16_t t = RandomBelow(10);
    if (t <= 5)
        ApplyPredefinedTable(*tables[t]);
    else if (t <= 7)
        FillTableOneColor();
    else
        FillTableThreeColors();
}

void RunAutoCycle() {
    HideWindow(Vortle.SettingsWindow);
    EnterGraphicsScreen();
    uint8_t lastKey = KeySpace;
    while (lastKey == KeySpace) {
        ChooseAutoCycleSettings();
        ChooseAutoCycleTable();
        ClearViewArea();
        // The largest limit is 30266 + 2500 = 32766, which still fits an int16_t.
        RunBounded(static_cast<int16_t>(RandomBelow(30267) + 2500));
        // When the plot limit ends the picture with no key waiting, lastKey is still the space, so
        // the next picture follows as if space had been hit.
        if (KeyWaiting()) lastKey = ReadKey();
    }
    ReturnToTextMode();
    if (IsQuitKey(lastKey)) EndFromPicture();
    ShowMenuScreen();
    // DelayFactor is left out because AutoCycle doesn't change it.
    for (SettingFieldIndex field :
         {EchoField, AverageField, StraightField, StepCountField, VortleCountField})
        RefreshSettingField(field);
}
