/*
 * Carries the program from video start-up to its exit code, with a menu bar driven by a single
 * table. VortleMenuTable ties a label to a command code and a function: BuildVortleMenu makes the
 * bar from it, RunCommandLoop gets the picked code back from the bar, and RunVortleCommand looks
 * that code up in the same table. The menu, the saved cursor shape and the picture's settings live
 * in the global Vortle, so RunVortle fills in what it needs there before a command can run. The
 * help pages are fixed arrays of lines, shown in a popup that is freed again after the last key.
 */
#include "vortle/program.h"

#include <string>

#include "platform/dos/dos.h"
#include "platform/dos/random.h"
#include "platform/machine/keyboard.h"
#include "platform/video/console.h"
#include "tui/menubar.h"
#include "tui/window.h"
#include "vortle/colours.h"
#include "vortle/editors.h"
#include "vortle/pictures.h"
#include "vortle/settings.h"
#include "vortle/setups.h"
#include "vortle/vortle.h"

namespace {

// One item of a menu. RunMenuBar gives back the code of the picked item, so codes must differ
// across all four menus: RunVortleCommand stops at the first match that has an action.
struct VortleCommand {
    const char* label;
    int16_t code;
    void (*action)();
};

// Ten slots fit the longest menu, Color, exactly. Shorter menus leave their last slots zeroed, so
// a null label marks an empty slot, and both loops over the entries test it first. An eleventh
// item needs a larger array.
struct VortleTitle {
    const char* title;
    uint8_t column;
    VortleCommand entries[10];
};

// An action in the menu table takes no arguments, so each predefined colour table gets a small
// function of its own that names it.
void ApplyGreen() {
    ApplyPredefinedTable(GreenTable);
}
void ApplyMagenta() {
    ApplyPredefinedTable(MagentaTable);
}
void ApplyBrown() {
    ApplyPredefinedTable(BrownTable);
}
void ApplyBlue() {
    ApplyPredefinedTable(BlueTable);
}
void ApplyRed() {
    ApplyPredefinedTable(RedTable);
}
void ApplyMulti() {
    ApplyPredefinedTable(MultiTable);
}

// QUIT has no action: the command loop ends on its code.
const VortleTitle VortleMenuTable[] = {
    {"File",
     5,
     {{"AutoCycle", 101, RunAutoCycle},
      {"GO!", 102, RunGo},
      {"List Set Ups", 103, ListSetups},
      {"Save Set Up", 104, SaveSetup},
      {"Load Set Up", 105, LoadSetup},
      {"QUIT", QuitCommand, nullptr}}},
    {"Color",
     20,
     {{"Table", 301, EditColorTable},
      {"Green Tbl", 302, ApplyGreen},
      {"Magenta Tbl", 303, ApplyMagenta},
      {"Brown Tbl", 304, ApplyBrown},
      {"Blue Tbl", 305, ApplyBlue},
      {"Red Tbl", 306, ApplyRed},
      {"Multi Tbl", 307, ApplyMulti},
      {"Palette", 308, EditPalette},
      {"Background", 309, EditBackground},
      {"Reset", 310, ResetColors}}},
    {"Numbers",
     35,
     {{"Edit All", 401, EditAllSettings},
      {"Average", 402, EditAverage},
      {"Echo", 403, EditEcho},
      {"Straight", 404, EditStraight},
      {"no. Steps", 405, EditStepCount},
      {"no. Vortles", 406, EditVortleCount},
      {"Delay Factor", 407, EditDelayFactor}}},
    {"Help",
     50,
     {{"Who", 501, ShowWhoPage}, {"What", 502, ShowWhatPage}, {"How", 503, ShowHowPage}}},
};

// The help pages. Each page fills its window's inner rows exactly.
const char* const WhoPage[] = {
    "                               VORTLE",
    "",
    "  Random squiggles on the EGA screen, mirrored into all corners.",
    "",
    "  Written for this disk by its own small team of makers, who give",
    "  it away to be copied, shared and enjoyed, with its documents, as",
    "  long as nothing is charged for it and nothing on it is changed.",
    "",
    "  Questions, ideas and favourite setups are welcome: pass them on",
    "  with the disk, so the next user finds more pictures to try.",
    "                                        Have fun with your Vortles!",
};

const char* const WhatPage[] = {
    "VORTLE is a graphics program that generates random patterns.",
    "Each \"Vortle\" on screen has a position and a direction, at",
    "each clock tick, Vortle either places a pixel one step in that",
    "direction or picks a new direction, what it does exactly is ",
    "determined by chance and the user specified parameters.  Other",
    "parameters determine how many Vortles are on screen, their ",
    "length, color, and density.  The motions of the vortles in",
    "the upper left corner are mirrored about the horizontal and",
    "vertical axes.  It was written on a PC compatible with an EGA",
    "card, in a Pascal compiler and text windows of its own day.",
};

// The second dimension is what WritePage takes as its line count, and 12 is also the inner height
// of the 14-row window in ShowHowPage. A page given fewer strings would still compile, with null
// pointers in the slots left over.
const char* const HowPages[3][12] = {
    {
        "FILE MENU",
        "   AutoCycle - randomly picks settings and cycles vortles",
        "   GO! - starts vortle using current settings",
        "   Load & Save Set Up - saves all current parameters to a",
        "      file so that you can re-create your favorite vortles.",
        "   List Set Up - Lists files with .VTL extension",
        "COLOR MENU",
        "   Table - sets the colors that vortle uses, provides several",
        "           predefined tables",
        "   Palette - chooses the 15 colors that the table may use",
        "   Background - Select Background color from palette",
        "   Reset - Resets Palette and Table to DOS defaults",
    },
    {
        "NUMBERS",
        "  The \"Current Settings\" Pop-Up Box shows the current parameters.",
        "    Average - average length in pixels of a single vortle;",
        "              determines when a vortle changes color & position",
        "    Echo - Number of pixels on screen at any one time; determines",
        "           how long a vortle's tail is displayed before blanking",
        "    Straight - average number of pixels plotted in a line before",
        "               choosing a new direction.",
        "    no. Steps - Number of steps taken before a vortle displays a",
        "                pixel - values greater than one make dotted lines",
        "    no. Vortles - Number of individual vortles active at once.",
        "    Delay Factor - Number of milliseconds to delay each cycle.",
    },
    {
        "RUNNING VORTLE",
        "  While Vortle is Running; Hitting a \"Q\" or an <ESC> stops the",
        "  program completely, any other key returns to the menu screen.",
        "  While running in Auto-Vortle mode, hitting the space bar will ",
        "  start a new vortle using randomly selected parameters.",
        "SETUP FILES",
        "  Saved setup files have a .VTL extension, the List Set Up menu",
        "  choice only shows those setup files in the current directory.",
        "  The set up file contains all numbers shown in the \"CURRENT   ",
        "  SETTINGS\" popup, along with the color Table and Palette.     ",
        "  When this program was released it had several setup files ",
        "  with various palettes; this disk carries a few of its own.",
    },
};

// Every line ends with a line end but the last, so nothing scrolls.
template <std::size_t N> void WritePage(const char* const (&lines)[N]) {
    for (std::size_t i = 0; i + 1 < N; ++i)
        WriteLine(lines[i]);
    WriteText(lines[N - 1]);
}

// The height includes the frame's two rows: the 11 lines of WhoPage need 13. When this gives back
// false there is nothing to close, so the callers return without showing the page.
bool OpenHelpWindow(uint8_t column, uint8_t row, uint8_t width, uint8_t height,
                    PopupWindow& window) {
    bool ok = false;
    OpenWindow(column, row, width, height, DoubleFrame, 14, 6, 2, ok, window);
    return ok;
}

// Hiding alone keeps a window for later use, as BuildSettingsWindow does with the settings window.
// The help windows are locals of their callers, so they must be freed as well before the caller
// returns.
void CloseHelpWindow(PopupWindow& window) {
    HideWindow(window);
    FreeWindow(window);
}

// Started with /S, as a screen saver starts it: AutoCycle at once, over the
// setup named after the switch, if any. A setup that cannot be read ends
// the program: unattended, no one would answer its message.
bool StartedUnattended() {
    // The whole word is compared, so "/Sabc" starts the menu as usual.
    const std::string word = ProgramArgument(1);
    return word == "/S" || word == "/s";
}

// Goes through SetupPathOf like a typed name, so a given extension is replaced: "FUN.TXT" reads
// FUN.VTL. Must run after RunVortle has saved the cursor shape, which the failure path puts back.
void LoadNamedSetup(const std::string& name) {
    const ShortString<79> path = SetupPathOf(String255(name));
    SetupRecord record{};
    // An empty path is caught first, so ReadSetupFile is not called with one.
    if (path.Empty() || ReadSetupFile(path.View(), record) != SetupLoaded) {
        // EndProgram leaves from here, past the clean-up at the end of RunVortle, so the cursor it
        // hid must be restored now. Exit code 1 tells this end from a normal QUIT, which gives 0.
        SetCursorShape(Vortle.SavedCursorShape);
        EndProgram(1);
    }
    ApplySetup(record);
}

} // namespace

void BuildVortleMenu() {
    InitMenuBar(14, 2, 14, 1, 15, Vortle.VortleMenu);
    for (const VortleTitle& t : VortleMenuTable) {
        // AddMenu sets this to the number of the new title, and the items below are added under
        // that number. A title must therefore be added before its items.
        int16_t number = 0;
        AddMenu(t.title, t.column, number, Vortle.VortleMenu);
        for (const VortleCommand& c : t.entries)
            if (c.label != nullptr) AddBarItem(number, c.label, c.code, Vortle.VortleMenu);
    }
    // Comes last, once all titles and items are in.
    BuildMenuBar(Vortle.VortleMenu);
}

// Searches the table item by item: 303 passes over the File menu and the first two Color items,
// then runs ApplyMagenta. QuitCommand matches an item with a null action, so it falls through and
// does nothing here.
void RunVortleCommand(int16_t code) {
    for (const VortleTitle& t : VortleMenuTable)
        for (const VortleCommand& c : t.entries)
            if (c.label != nullptr && c.code == code && c.action != nullptr) return c.action();
}

void RunCommandLoop() {
    ShowMenuScreen();
    int16_t code = 0;
    do {
        // The scan code of an extended key that ended a picture or an
        // editor must not act on the menu.
        if (KeyWaiting()) ReadKey();
        code = RunMenuBar(Vortle.VortleMenu);
        // QUIT is passed on too; nothing happens for it, and the loop condition then ends the
        // loop.
        RunVortleCommand(code);
    } while (code != QuitCommand);
    ResetScreenWindow();
    // Takes a key code still waiting after QUIT, so that it is not left behind when the program
    // ends.
    if (KeyWaiting()) ReadKey();
}

// The order matters: the cursor shape is read before HideCursor changes it, the random numbers are
// seeded before AutoCycle can draw on them, and the menu and the settings window exist before
// either a picture or the command loop can need them.
void RunVortle() {
    InitVideoSegment();
    ClearWindow();
    Vortle.SavedCursorShape = ReadCursorShape();
    Vortle.CurrentPalette.count = 0;
    Vortle.BackgroundIndex = 0;
    HideCursor();
    SeedRandom();
    BuildVortleMenu();
    // Leaves the window built but hidden, its fields filled from Vortle.settings as they stand at
    // this moment.
    BuildSettingsWindow();
    if (StartedUnattended()) {
        // The argument count includes the switch, so 2 means that a name follows it. With "/S"
        // alone AutoCycle starts on the settings already there.
        if (ProgramArgumentCount() >= 2) LoadNamedSetup(ProgramArgument(2));
        RunAutoCycle();
        // A key ended it: the menu as after any picture.
    }
    RunCommandLoop();
    ResetScreenWindow();
    // Set before ClearWindow, so that the cleared screen is black and not in the last background a
    // menu or popup used.
    SetTextBackground(0);
    ClearWindow();
    SetCursorShape(Vortle.SavedCursorShape);
    EndProgram(0);
}

void ShowWhoPage() {
    PopupWindow window{};
    if (!OpenHelpWindow(3, 7, 74, 13, window)) return;
    WritePage(WhoPage);
    ReadKey();
    CloseHelpWindow(window);
}

void ShowWhatPage() {
    PopupWindow window{};
    if (!OpenHelpWindow(5, 7, 70, 12, window)) return;
    WritePage(WhatPage);
    ReadKey();
    CloseHelpWindow(window);
}

void ShowHowPage() {
    PopupWindow window{};
    if (!OpenHelpWindow(3, 7, 74, 14, window)) return;
    // Each page waits for a key before the next one replaces it, and the key after the third
    // closes the window.
    for (int page = 0; page < 3; ++page) {
        // The first page finds a newly opened window; the later ones must remove the text before
        // them, which fills all twelve rows.
        if (page > 0) ClearWindow();
        WritePage(HowPages[page]);
        ReadKey();
    }
    CloseHelpWindow(window);
}
