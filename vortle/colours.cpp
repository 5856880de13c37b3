/*
 * Sets up the graphics screen and fills the colour table that walkers draw their colours from. A
 * walker picks one of the fifteen slots at random, so repeating a colour in a table makes it more
 * frequent. EnterGraphicsScreen also carries the user's palette and background from one graphics
 * session to the next.
 */
#include "vortle/colours.h"

#include "platform/dos/dos.h"
#include "platform/dos/random.h"
#include "platform/video/console.h"
#include "platform/video/graphics.h"
#include "tui/window.h"

// The number of repeats sets the odds: here 2 and 10 fill five slots each, so each is picked one
// time in three.
const PredefinedTable GreenTable = {2, 2, 2, 2, 2, 10, 10, 10, 10, 10, 1, 9, 14, 9, 1};
const PredefinedTable MagentaTable = {5, 5, 5, 5, 5, 13, 13, 13, 13, 13, 1, 9, 4, 12, 9};
const PredefinedTable BrownTable = {6, 6, 6, 6, 6, 6, 14, 14, 14, 14, 14, 4, 4, 4, 7};
const PredefinedTable BlueTable = {1, 1, 1, 9, 9, 9, 9, 9, 9, 3, 3, 3, 11, 11, 11};
const PredefinedTable RedTable = {4, 4, 4, 4, 4, 4, 12, 12, 12, 12, 12, 12, 12, 7, 7};
const PredefinedTable MultiTable = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

namespace {

// Yields 1 to 15; colour 0 is left out.
int16_t RandomColour() {
    return static_cast<int16_t>(RandomBelow(ColorTableSize) + 1);
}

} // namespace

void EnterGraphicsScreen() {
    RegisterGraphicsDriver();
    int16_t driver = EgaDriver, mode = EgaHighMode;
    OpenGraphics(driver, mode);
    if (GraphicsError() != GraphicsOk) {
        // The console may still be a menu's window; the message gets the
        // whole screen, so it reads as one line.
        ResetScreenWindow();
        SetTextAttribute(0x07);
        ClearWindow();
        WriteLine("SORRY! You must have EGA to run Vortle");
        SetCursorShape(Vortle.SavedCursorShape);
        EndProgram(1);
    }
    DefaultPalette(Vortle.AdapterPalette);
    // A count of 0 means no palette has been chosen yet, so the adapter's default is adopted.
    // Otherwise the kept palette is sent to the screen again.
    if (Vortle.CurrentPalette.count == 0)
        Vortle.CurrentPalette = Vortle.AdapterPalette;
    else
        SetPalette(Vortle.CurrentPalette);
    SetBackgroundColor(Vortle.BackgroundIndex);
    SelectFont(DefaultFont, 0, 1);
    SetTextAlign(1, 1);
}

void ApplyPredefinedTable(const PredefinedTable& table) {
    for (int i = 1; i <= ColorTableSize; ++i)
        Vortle.ColorTable[i] = table[i - 1];
}

void FillTableOneColor() {
    const int16_t c = RandomColour();
    for (int i = 1; i <= ColorTableSize; ++i)
        Vortle.ColorTable[i] = c;
}

void FillTableThreeColors() {
    // The three draws are independent, so two or all of them may be the same colour.
    int16_t c[3];
    for (int16_t& colour : c)
        colour = RandomColour();
    for (int i = 1; i <= ColorTableSize; ++i)
        Vortle.ColorTable[i] = c[RandomBelow(3)];
}

void ResetColors() {
    // Changes only the stored palette; the screen gets it at the next EnterGraphicsScreen.
    // BackgroundIndex is not reset.
    Vortle.CurrentPalette = Vortle.AdapterPalette;
    for (int i = 1; i <= ColorTableSize; ++i)
        Vortle.ColorTable[i] = static_cast<int16_t>(i);
}
