/*
 * Draws the menu bar and status line, then turns each chosen menu item into an action until the
 * quit code comes back. BuildLauncherMenu gives the program items codes made of a base plus a
 * table row, and CarryOutCommand takes the same bases off again to find the row, so the two must
 * change together. The menu bar, the program table and the startup cursor shape are shared through
 * the global Tessarin. RunLauncher keeps the order: the bar is built before it is shown, and the
 * disk directory is found before the first command can need it.
 */
#include "tessarin/launcher.h"

#include <span>
#include <string_view>

#include "platform/dos/dos.h"
#include "platform/machine/keyboard.h"
#include "platform/video/console.h"
#include "tessarin/documents.h"
#include "tessarin/programs.h"
#include "tessarin/tessarin.h"
#include "tui/menubar.h"
#include "tui/window.h"

TessarinState Tessarin;

namespace {

constexpr std::string_view StatusNotice =
    "Tessarin, the disk's launcher - from the makers of its programs";

struct HelpPage {
    // The height goes with the number of rows: Who has 11 rows and a height of 13, What has 9 and
    // 11. A page that gains rows may need a greater height.
    uint8_t column, row, width, height;
    // Only a view: the rows must outlive the page, as the constant arrays below do.
    std::span<const std::string_view> rows;
};

constexpr std::string_view WhoRows[] = {
    "",
    "                         T E S S A R I N",
    "",
    "                The launcher of the pattern programs disk",
    "",
    "   Made by the makers of the disk's programs, for everyone who",
    "   likes to watch a screen fill with patterns.  It runs on a PC",
    "   of its own inside Linux: a virtual PC with an EGA adapter, a",
    "   keyboard, DOS and a printer on LPT1:.",
    "",
    "                    Press any key to go back.",
};

constexpr std::string_view WhatRows[] = {
    "Tessarin is a program that does nothing interesting in itself,",
    "but it gives you easy access to the various pattern programs",
    "contained on this disk.  The various programs generate random",
    "patterns that do no useful work, but can be fun to watch.",
    "All of the programs here can be run without the intervention",
    "of Tessarin, just key in the program name on the command line",
    "",
    "The programs were written in C++ and run on a virtual PC of",
    "their own, which gives them the screen, keys and DOS they need.",
};

constexpr std::string_view HowRows[] = {
    "FILE MENU",
    "   Provides the all important QUIT command.  Actually \"Quit\"",
    "   has nothing whatsoever to do with files, but it doesn't",
    "   have to make sense: it's a STANDARD",
    "RUN MENU",
    "   Runs the various programs",
    "DOCUMENT MENU",
    "   Allows you to display program documents",
    "PRINT DOC MENU",
    "   Prints the program documents on the printer (LPT1:)",
    "HELP MENU",
    "   Hey, you had to use HELP to get HERE in the first place",
};

void ShowHelpPage(const HelpPage& page) {
    PopupWindow window{};
    bool ok = false;
    OpenWindow(page.column, page.row, page.width, page.height, DoubleFrame, 14, 6, 2, ok, window);
    // Without a window the page is skipped and the menu simply goes on.
    if (!ok) return;
    // No line end after the last row, so the window never scrolls.
    for (std::size_t i = 0; i < page.rows.size(); ++i) {
        WriteText(page.rows[i]);
        if (i + 1 < page.rows.size()) WriteLine();
    }
    ReadKey();
    HideWindow(window);
    FreeWindow(window);
}

// Rows start at 1 because entry 0 of the table is blank. With the base 300, row 3 (Caromy) gets
// the code 303.
void AddProgramItems(int16_t menu, int16_t firstCode) {
    for (int row = 1; row <= ProgramRows; ++row)
        AddBarItem(menu, Tessarin.ProgramTable[row], static_cast<int16_t>(firstCode + row),
                   Tessarin.LauncherMenuBar);
}

} // namespace

void ShowLauncherWho() {
    ShowHelpPage({3, 7, 74, 13, WhoRows});
}

void ShowLauncherWhat() {
    ShowHelpPage({5, 7, 70, 11, WhatRows});
}

void ShowLauncherHow() {
    ShowHelpPage({6, 4, 68, 16, HowRows});
}

void ShowStatusLine() {
    // The status row lies outside any smaller window, so the whole screen must be the window
    // before the cursor goes to row 25.
    ResetScreenWindow();
    SetTextColor(14);
    SetTextBackground(2);
    MoveCursor(1, 25);
    ClearToEndOfLine();
    WriteText("               ");
    WriteText(StatusNotice);
}

void BuildLauncherMenu() {
    MenuBar& bar = Tessarin.LauncherMenuBar;
    InitMenuBar(14, 2, 14, 1, 15, bar);
    // AddMenu sets this to the menu it has just made, so a menu's items have to be added before
    // the next AddMenu.
    int16_t menu = 0;
    AddMenu("File", 5, menu, bar);
    AddBarItem(menu, "Quit!", QuitCommand, bar);
    AddMenu("Run", 15, menu, bar);
    AddProgramItems(menu, RunCommands);
    AddMenu("Document", 24, menu, bar);
    AddProgramItems(menu, DocumentCommands);
    AddBarItem(menu, "Tessarin", ShowTessarinDocument, bar);
    AddMenu("Print Doc", 38, menu, bar);
    AddProgramItems(menu, PrintCommands);
    AddBarItem(menu, "Tessarin", PrintTessarinDocument, bar);
    AddBarItem(menu, "Invoice", PrintInvoice, bar);
    AddMenu("Help", 53, menu, bar);
    AddBarItem(menu, "Who", WhoCommand, bar);
    AddBarItem(menu, "What", WhatCommand, bar);
    AddBarItem(menu, "How", HowCommand, bar);
    BuildMenuBar(bar);
}

// A base itself is no row, hence the strict lower bounds: 303 shows the document of row 3, while
// 399 lies past row 5 and reaches its own case. The table could grow to 97 rows before 400 + row
// met PrintTessarinDocument at 498. A code that matches nothing, QuitCommand among them, does
// nothing.
void CarryOutCommand(int16_t code) {
    if (code > RunCommands && code <= RunCommands + ProgramRows)
        StartProgramRow(static_cast<int16_t>(code - RunCommands));
    else if (code > DocumentCommands && code <= DocumentCommands + ProgramRows)
        ShowDocument(Tessarin.ProgramTable[code - DocumentCommands]);
    else if (code == ShowTessarinDocument)
        ShowDocument("Tessarin");
    else if (code > PrintCommands && code <= PrintCommands + ProgramRows)
        PrintDocument(Tessarin.ProgramTable[code - PrintCommands]);
    else if (code == PrintTessarinDocument)
        PrintDocument("Tessarin");
    else if (code == PrintInvoice)
        PrintDocument("Invoice");
    else if (code == WhoCommand)
        ShowLauncherWho();
    else if (code == WhatCommand)
        ShowLauncherWhat();
    else if (code == HowCommand)
        ShowLauncherHow();
}

void RunLauncherMenu() {
    int16_t code = 0;
    do {
        code = RunMenuBar(Tessarin.LauncherMenuBar);
        CarryOutCommand(code);
    } while (code != QuitCommand);
}

void RunLauncher() {
    InitVideoSegment();
    // Read before the cursor is hidden; child programs and the end of the launcher get this shape
    // back.
    Tessarin.StartupCursorShape = ReadCursorShape();
    HideCursor();
    SetTextBackground(1);
    ClearWindow();
    BuildLauncherMenu();
    ShowMenuBar(Tessarin.LauncherMenuBar);
    ShowStatusLine();
    FindDiskDirectory();
    RunLauncherMenu();
    SetCursorShape(Tessarin.StartupCursorShape);
    SetTextBackground(1);
    // The window is reset first so that the clear covers the whole screen.
    ResetScreenWindow();
    ClearWindow();
    EndProgram(0);
}
