// Tessarin's start and end, its menu bar, the dispatch loop and the help
// pages, as the user sees them.
#include <string>
#include <vector>

#include "fixture.h"
#include "tessarin/launcher.h"
#include "tui/menubar.h"

namespace {

using LauncherTest = TessarinTest;

// Drives the launcher by keys and checks the screen, the command codes and the exit code. Some
// tests run the whole launcher, while others build and show the bar themselves and then call
// RunMenuBar or CarryOutCommand, so a menu choice and its effect are tested apart. The order is
// fixed: start the machine, build the menu, show the bar, then run the script. Tests that loop
// over cases start a new machine for each, since the bar remembers its state.
std::string Row(const Snapshot& s, int row) {
    return s.Text(1, row, 80);
}

TEST_F(LauncherTest, StartsOnBlueWithTheBarAndStatusLineAndQuitEndsWithZeroAndTheCursorBack) {
    // An unusual shape, different from the 0x0F0F seen while the launcher runs, so the check at
    // the end can tell a restored cursor from one that was merely left alone or set to a default.
    TheMachine().cursorShape = 0x0B0C;
    KeyScript script;
    script << Look() << Esc << Look() << Plain('F') << Look() << Plain('Q');
    int code = -1;
    const std::vector<Snapshot> seen = script.Run([&] { code = ExitCodeOfCall(RunLauncher); });
    EXPECT_EQ(code, 0);
    ASSERT_EQ(seen.size(), 3u);

    const Snapshot& menu = seen[0];
    EXPECT_EQ(menu.cursorShape, 0x0F0F);
    EXPECT_EQ(Row(menu, 1),
              "       File      Run      Document      Print Doc      Help" + std::string(21, ' '));
    EXPECT_EQ(menu.Attribute(1, 1), 0x2E);
    const std::string notice = "Tessarin, the disk's launcher - from the makers of its programs";
    // The notice has 63 characters: 15 blanks before it and 65 - 63 = 2 behind it fill the 80
    // columns.
    EXPECT_EQ(Row(menu, 25), std::string(15, ' ') + notice + std::string(65 - notice.size(), ' '));
    for (int column : {1, 40, 80})
        EXPECT_EQ(menu.Attribute(column, 25), 0x2E) << column;
    for (int row = 2; row <= 24; ++row) {
        EXPECT_EQ(Row(menu, row), std::string(80, ' ')) << row;
        EXPECT_EQ(menu.Attribute(40, row) & 0x70, 0x10) << row;
    }
    // Esc on the bar chose nothing: the bar runs again over the same screen.
    EXPECT_EQ(seen[1].cells, menu.cells);
    // The entry's frame starts at column 6, so its label begins at column 8, right under the F of
    // File on the bar.
    EXPECT_EQ(seen[2].Text(6, 3, 9), "\xB3 Quit! \xB3");

    // The end: the cursor as it was found, the screen cleared on blue.
    EXPECT_EQ(TheMachine().cursorShape, 0x0B0C);
    const Snapshot end = TakeSnapshot();
    for (int row = 1; row <= 25; ++row)
        EXPECT_EQ(Row(end, row), std::string(80, ' ')) << row;
    EXPECT_EQ(end.Attribute(1, 1) & 0x70, 0x10);
}

// Every item of the bar by the keys a user presses, and the code it gives.
struct MenuCase {
    std::vector<Key> keys;
    // Zero means that nothing was chosen. For the programs the hundreds name the title, 2 for Run,
    // 3 for Document and 4 for Print Doc, and the rest is the row in the list.
    int16_t code;
};

std::vector<Key> Downs(int n) {
    return std::vector<Key>(n, Down);
}
// Joins the opening keys, the steps down and the closing keys, by default Enter.
// Keys({Plain('R')}, Downs(1)) is R, Down, Enter.
std::vector<Key> Keys(std::initializer_list<Key> first, std::vector<Key> more = {},
                      std::initializer_list<Key> last = {Enter}) {
    std::vector<Key> keys(first);
    keys.insert(keys.end(), more.begin(), more.end());
    keys.insert(keys.end(), last);
    return keys;
}

TEST_F(LauncherTest, EveryItemOfTheBarGivesItsCommandCode) {
    std::vector<MenuCase> cases = {
        {{Plain('F'), Plain('Q')}, 999},
        {{Plain('f'), Enter}, 999},
    };
    // Run, Document and Print Doc list the program table in its order.
    const char titles[] = {'R', 'D', 'P'};
    // The first entry is highlighted when a list opens, so row 1 needs no Down. With t = 0 and row
    // = 2 the keys are R, Down, Enter and the code is (0 + 2) * 100 + 2 = 202.
    for (int t = 0; t < 3; ++t)
        for (int row = 1; row <= 5; ++row)
            cases.push_back({Keys({Plain(titles[t])}, Downs(row - 1)),
                             static_cast<int16_t>((t + 2) * 100 + row)});
    // The entries after the five programs don't follow the row rule: the sixth of Document is 399,
    // and the sixth and seventh of Print Doc are 498 and 499.
    cases.push_back({Keys({Plain('D')}, Downs(5)), 399});
    cases.push_back({Keys({Plain('P')}, Downs(5)), 498});
    cases.push_back({Keys({Plain('P')}, Downs(6)), 499});
    cases.push_back({{Plain('P'), Plain('I')}, 499});
    // A letter that belongs to one entry alone chooses it without Enter, here Frostlin in the
    // second row.
    cases.push_back({{Plain('R'), Plain('F')}, 202});
    cases.push_back({Keys({Plain('H')}, {}), 501});
    cases.push_back({Keys({Plain('H')}, Downs(1)), 502});
    cases.push_back({{Plain('H'), Plain('H')}, 503});
    cases.push_back({{Esc}, 0});
    for (const MenuCase& c : cases) {
        // A pull-down keeps its highlighted entry between openings: a fresh bar per case.
        StartMachine();
        BuildLauncherMenu();
        ShowMenuBar(Tessarin.LauncherMenuBar);
        KeyScript script;
        for (Key k : c.keys)
            script << k;
        // No case expects -1, so a run that never sets the code can't pass by chance.
        int16_t code = -1;
        script.Run([&] { code = RunMenuBar(Tessarin.LauncherMenuBar); });
        EXPECT_EQ(code, c.code) << "keys: " << c.keys.size();
    }
}

TEST_F(LauncherTest, PullDownsHangUnderTheirTitlesWithTheTableNamesAsLabels) {
    BuildLauncherMenu();
    ShowMenuBar(Tessarin.LauncherMenuBar);
    KeyScript script;
    // Esc in a pull-down leaves the bar as well.
    script << Plain('R') << Look() << Esc << Plain('P') << Look() << Esc;
    const std::vector<Snapshot> seen = script.Run([&] {
        // Each run ends at the Esc in its open list, so the two lists need two runs, and each must
        // report that nothing was chosen.
        EXPECT_EQ(RunMenuBar(Tessarin.LauncherMenuBar), 0);
        EXPECT_EQ(RunMenuBar(Tessarin.LauncherMenuBar), 0);
    });
    ASSERT_EQ(seen.size(), 2u);
    const char* runLabels[] = {"Vortle  ", "Frostlin", "Caromy  ", "Dunelot ", "Pipewyn "};
    // The labels start at the column of their title: Run begins at column 18 of the bar and Print
    // Doc at column 41. The first entry is on row 3.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(seen[0].Text(18, 3 + i, 8), runLabels[i]) << i;
    const char* printLabels[] = {"Vortle  ", "Frostlin", "Caromy  ", "Dunelot ",
                                 "Pipewyn ", "Tessarin", "Invoice "};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(seen[1].Text(41, 3 + i, 8), printLabels[i]) << i;
}

struct HelpCase {
    int16_t code;
    int left, top, width, height; // of the text area
    // Needs at least height entries, because the test indexes them without a check. Empty strings
    // at the end stand for rows that must be blank.
    std::vector<std::string> rows;
};

const HelpCase HelpCases[] = {
    {502,
     8,
     8,
     64,
     9,
     {"Tessarin is a program that does nothing interesting in itself,",
      "but it gives you easy access to the various pattern programs",
      "contained on this disk.  The various programs generate random",
      "patterns that do no useful work, but can be fun to watch.",
      "All of the programs here can be run without the intervention",
      "of Tessarin, just key in the program name on the command line", "",
      "The programs were written in C++ and run on a virtual PC of",
      "their own, which gives them the screen, keys and DOS they need."}},
    {503,
     9,
     5,
     62,
     14,
     {"FILE MENU", "   Provides the all important QUIT command.  Actually \"Quit\"",
      "   has nothing whatsoever to do with files, but it doesn't",
      "   have to make sense: it's a STANDARD", "RUN MENU", "   Runs the various programs",
      "DOCUMENT MENU", "   Allows you to display program documents", "PRINT DOC MENU",
      "   Prints the program documents on the printer (LPT1:)", "HELP MENU",
      "   Hey, you had to use HELP to get HERE in the first place", "", ""}},
};

TEST_F(LauncherTest, HelpPagesShowTheirRowsInTheirWindowAndAKeyRestoresTheScreen) {
    for (const HelpCase& page : HelpCases) {
        StartMachine();
        BuildLauncherMenu();
        ShowMenuBar(Tessarin.LauncherMenuBar);
        ShowStatusLine();
        const Snapshot before = TakeSnapshot();
        KeyScript script;
        script << Look() << Plain('x');
        // The command is carried out directly, without choosing it on the bar, so the snapshot
        // before is exactly the screen that the page covers.
        const std::vector<Snapshot> seen = script.Run([&] { CarryOutCommand(page.code); });
        ASSERT_EQ(seen.size(), 1u);
        const Snapshot& shown = seen[0];
        for (int i = 0; i < page.height; ++i) {
            std::string expected = page.rows[i];
            expected.resize(page.width, ' ');
            EXPECT_EQ(shown.Text(page.left, page.top + i, page.width), expected)
                << page.code << " row " << i + 1;
        }
        // Yellow on brown inside a double green frame, one blank column from it.
        EXPECT_EQ(shown.Attribute(page.left, page.top), 0x6E);
        // The frame's corner is two columns left of the text and one row above it. For code 502,
        // with its text at 8, 8, that is column 6, row 7.
        EXPECT_EQ(shown.Character(page.left - 2, page.top - 1), 0xC9);
        EXPECT_EQ(shown.Attribute(page.left - 2, page.top - 1) & 0x0F, 0x02);
        EXPECT_EQ(shown.Text(page.left - 2, page.top, 2), "\xBA ");
        // No page covers the bar or the status line.
        EXPECT_EQ(Row(shown, 1), Row(before, 1));
        EXPECT_EQ(Row(shown, 25), Row(before, 25));
        EXPECT_EQ(TakeSnapshot().cells, before.cells) << page.code;
    }
}

TEST_F(LauncherTest, TheWhoPageFitsItsElevenRowsAndTheUpArrowsSecondByteOpensHelp) {
    BuildLauncherMenu();
    ShowMenuBar(Tessarin.LauncherMenuBar);
    KeyScript script;
    script << Look() << Up << Look() << Esc;
    int16_t code = -1;
    // Both calls belong in one script: the second byte of the arrow stays in the keyboard when the
    // page returns, and the menu bar reads it next.
    const std::vector<Snapshot> seen = script.Run([&] {
        ShowLauncherWho();
        code = RunMenuBar(Tessarin.LauncherMenuBar);
    });
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].Text(6, 9, 68).find("T E S S A R I N"), 25u);
    // The corners at 4, 7 and 75, 19 enclose rows 8 to 18, the eleven rows of text. One blank
    // column at each side leaves columns 6 to 73, the 68 read above.
    EXPECT_EQ(seen[0].Character(4, 7), 0xC9);
    EXPECT_EQ(seen[0].Character(75, 19), 0xBC);
    // The page read only the 0 of the arrow; its 72 is the "H" of Help.
    EXPECT_EQ(seen[1].Text(56, 3, 4), "Who ");
    EXPECT_EQ(seen[1].Text(56, 4, 4), "What");
    EXPECT_EQ(seen[1].Text(56, 5, 4), "How ");
    EXPECT_EQ(code, 0);
}

} // namespace
