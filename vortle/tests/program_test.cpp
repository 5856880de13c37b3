// Vortle from start to end: the menu bar's contents, the help pages, and
// VORTLE.EXE itself started from the disk with keys typed in.
#include "vortle/program.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "fixture.h"
#include "platform/driver/driver.h"
#include "platform/machine/keyboard.h"
#include "testkit/drives.h"
#include "tui/itemlist.h"
#include "tui/menubar.h"
#include "vortle/setups.h"

namespace {

using VortleProgram = VortleTest;

// One item of a pull-down. The code is the number RunVortleCommand takes, so 306 here and in the
// next test both mean the red table.
struct Entry {
    std::string label;
    int16_t code;
};
// One title of the bar with the screen column it stands at and its items from top to bottom.
struct Title {
    std::string title;
    uint8_t column;
    std::vector<Entry> entries;
};

TEST_F(VortleProgram, TheMenuBarHoldsEveryTitleItemAndCode) {
    const std::vector<Title> expected = {
        {"File",
         5,
         {{"AutoCycle", 101},
          {"GO!", 102},
          {"List Set Ups", 103},
          {"Save Set Up", 104},
          {"Load Set Up", 105},
          {"QUIT", 199}}},
        {"Color",
         20,
         {{"Table", 301},
          {"Green Tbl", 302},
          {"Magenta Tbl", 303},
          {"Brown Tbl", 304},
          {"Blue Tbl", 305},
          {"Red Tbl", 306},
          {"Multi Tbl", 307},
          {"Palette", 308},
          {"Background", 309},
          {"Reset", 310}}},
        {"Numbers",
         35,
         {{"Edit All", 401},
          {"Average", 402},
          {"Echo", 403},
          {"Straight", 404},
          {"no. Steps", 405},
          {"no. Vortles", 406},
          {"Delay Factor", 407}}},
        {"Help", 50, {{"Who", 501}, {"What", 502}, {"How", 503}}},
    };
    BuildVortleMenu();
    MenuBar& bar = Vortle.VortleMenu;
    // The counts are asserted, not just expected, because the loops below index the program's
    // lists and the expected ones together.
    ASSERT_EQ(bar.menuCount, 4);
    for (int m = 0; m < 4; ++m) {
        // ItemAt counts from 1, the expected vector from 0. The cast is unchecked: it relies on
        // the bar's list holding pull-downs and a pull-down's list holding menu items.
        auto* menu = static_cast<PullDownMenu*>(ItemAt(*bar.menus, m + 1));
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->title.Str(), expected[m].title);
        EXPECT_EQ(menu->column, expected[m].column) << expected[m].title;
        ASSERT_EQ(menu->itemCount, static_cast<int16_t>(expected[m].entries.size()));
        for (std::size_t i = 0; i < expected[m].entries.size(); ++i) {
            auto* item = static_cast<MenuItem*>(ItemAt(*menu->items, static_cast<int32_t>(i + 1)));
            EXPECT_EQ(item->label.Str(), expected[m].entries[i].label);
            EXPECT_EQ(item->commandCode, expected[m].entries[i].code);
        }
    }
}

// The red table is followed by the green one, so the second check also shows that a table replaces
// the one before it. Codes 0 and 999 belong to no menu item and must do nothing. A single
// comparison at the end covers all four commands, since none of them may touch the screen.
TEST_F(VortleProgram, PredefinedTablesApplyWithoutDrawing) {
    ShowVortleMenuScreen();
    const std::string before = ScreenDump();
    RunVortleCommand(306);
    EXPECT_EQ(Vortle.ColorTable[7], 12);
    RunVortleCommand(302);
    EXPECT_EQ(Vortle.ColorTable[13], 14);
    RunVortleCommand(0);
    RunVortleCommand(999);
    EXPECT_EQ(ScreenDump(), before);
}

// A help command and what it should show: one inner vector for each page, with its lines from the
// top of the window down.
struct HelpPage {
    const char* name;
    void (*show)();
    int column, row; // of the window's first inner cell
    std::vector<std::vector<std::string>> pages;
};

TEST_F(VortleProgram, HelpPagesHoldTheirLines) {
    const std::vector<HelpPage> cases = {
        {"What",
         ShowWhatPage,
         8,
         8,
         {{"VORTLE is a graphics program that generates random patterns.",
           "Each \"Vortle\" on screen has a position and a direction, at",
           "each clock tick, Vortle either places a pixel one step in that",
           "direction or picks a new direction, what it does exactly is ",
           "determined by chance and the user specified parameters.  Other",
           "parameters determine how many Vortles are on screen, their ",
           "length, color, and density.  The motions of the vortles in",
           "the upper left corner are mirrored about the horizontal and"}}},
        {"How",
         ShowHowPage,
         6,
         8,
         {{"FILE MENU", "   AutoCycle - randomly picks settings and cycles vortles",
           "   GO! - starts vortle using current settings",
           "   Load & Save Set Up - saves all current parameters to a",
           "      file so that you can re-create your favorite vortles.",
           "   List Set Up - Lists files with .VTL extension", "COLOR MENU",
           "   Table - sets the colors that vortle uses, provides several",
           "           predefined tables",
           "   Palette - chooses the 15 colors that the table may use",
           "   Background - Select Background color from palette",
           "   Reset - Resets Palette and Table to DOS defaults"},
          {"NUMBERS", "  The \"Current Settings\" Pop-Up Box shows the current parameters.",
           "    Average - average length in pixels of a single vortle;",
           "              determines when a vortle changes color & position",
           "    Echo - Number of pixels on screen at any one time; determines",
           "           how long a vortle's tail is displayed before blanking",
           "    Straight - average number of pixels plotted in a line before",
           "               choosing a new direction.",
           "    no. Steps - Number of steps taken before a vortle displays a",
           "                pixel - values greater than one make dotted lines",
           "    no. Vortles - Number of individual vortles active at once.",
           "    Delay Factor - Number of milliseconds to delay each cycle."},
          {"RUNNING VORTLE", "  While Vortle is Running; Hitting a \"Q\" or an <ESC> stops the",
           "  program completely, any other key returns to the menu screen.",
           "  While running in Auto-Vortle mode, hitting the space bar will ",
           "  start a new vortle using randomly selected parameters.", "SETUP FILES",
           "  Saved setup files have a .VTL extension, the List Set Up menu",
           "  choice only shows those setup files in the current directory.",
           "  The set up file contains all numbers shown in the \"CURRENT   ",
           "  SETTINGS\" popup, along with the color Table and Palette.     ",
           "  When this program was released it had several setup files "}}},
    };
    for (const HelpPage& c : cases) {
        ShowVortleMenuScreen();
        const std::string before = ScreenDump();
        // Each page takes one Look, which records the screen, and one Space, which leads to the
        // next page or closes the last.
        KeyScript script;
        for (std::size_t p = 0; p < c.pages.size(); ++p)
            script << Look() << Space;
        const auto looks = script.Run(c.show);
        // Must hold before the loops, which index looks by page.
        ASSERT_EQ(looks.size(), c.pages.size()) << c.name;
        for (std::size_t p = 0; p < c.pages.size(); ++p)
            for (std::size_t i = 0; i < c.pages[p].size(); ++i) {
                const std::string& line = c.pages[p][i];
                // Only as many columns as the expected line has are compared, so the spaces at the
                // end of some lines count too, but what follows them does not.
                EXPECT_EQ(looks[p].Text(c.column, c.row + static_cast<int>(i),
                                        static_cast<int>(line.size())),
                          line)
                    << c.name << " page " << p + 1 << " line " << i + 1;
                // Yellow on brown, read at the first cell of the line.
                EXPECT_EQ(looks[p].Attribute(c.column, c.row + static_cast<int>(i)), 0x6E);
            }
        EXPECT_EQ(ScreenDump(), before) << c.name; // the screen beneath comes back
    }
}

TEST_F(VortleProgram, TheWhoPageFillsItsWindow) {
    ShowVortleMenuScreen();
    KeyScript script;
    script << Look() << Space;
    const auto looks = script.Run(ShowWhoPage);
    ASSERT_EQ(looks.size(), 1u);
    EXPECT_NE(looks[0].Text(6, 8, 72).find("VORTLE"), std::string::npos);
    // 0xC9 and 0xBC are the upper-left and lower-right corners of a double frame, here at 4,7 and
    // 75,19. The text inside therefore runs from row 8 to row 18. Finding the heading in the first
    // of these rows and the closing words in the last shows that the page fits exactly.
    EXPECT_EQ(looks[0].Character(4, 7), 0xC9); // its frame, nothing scrolled away
    EXPECT_EQ(looks[0].Character(75, 19), 0xBC);
    EXPECT_NE(looks[0].Text(6, 18, 68).find("Have fun"), std::string::npos);
}

// ---- VORTLE.EXE itself ----

constexpr int Patience = 20000; // milliseconds; a generous bound, not a measure
// The shape the machine comes up with, which Vortle finds at its start.
constexpr uint16_t PowerOnCursorShape = 0x0607;

// Polls every 5 ms until the mode is seen or Patience runs out, and gives false in that case. The
// steady clock keeps the deadline right even if the host's time of day is changed. The inner
// braces end the screen reading before the sleep, so it is not held through the pause.
bool WaitForMode(uint8_t mode) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(Patience);
    while (std::chrono::steady_clock::now() < deadline) {
        {
            const ScreenReading reading; // the program switches modes meanwhile
            if (TheMachine().displayMode == mode) return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

bool WaitForMenuScreen(ProgramRun& run) {
    return WaitForText(run, 28, 9, "* CURRENT SETTINGS *", Patience);
}

// The command loop drops a key that is waiting when it starts, so a test
// types the next key only once the program sleeps in its key read with
// nothing in the ring.
bool WaitUntilReading(const ProgramRun&) {
    return WaitUntilReadingKeys(Patience);
}

// An ASSERT needs a function that returns void and leaves only that function. After a timeout no
// key is pushed, but the calling helper or test still goes on to its next statement.
void Type(ProgramRun& run, uint16_t key) {
    ASSERT_TRUE(WaitUntilReading(run));
    PushKey(key);
}

// The File pull-down, from the menu screen.
void OpenFileMenu(ProgramRun& run) {
    // The menu screen has to be there first: after a picture the command loop starts anew, and an
    // Enter typed too early would be dropped. Enter then opens the pull-down of the current title,
    // which is File at the start, and the wait for its first item proves that it did.
    ASSERT_TRUE(WaitForMenuScreen(run));
    Type(run, KeyWordForCharacter(KeyEnter));
    ASSERT_TRUE(WaitForText(run, 8, 3, "AutoCycle", Patience));
}

// The letter g chooses GO! directly. Once the graphics mode is on, callers use PushKey instead of
// Type: a running picture looks for a waiting key between cycles and does not sleep in a key read,
// which is what Type waits for.
void StartGo(ProgramRun& run) {
    OpenFileMenu(run);
    Type(run, KeyWordForCharacter('g'));
    ASSERT_TRUE(WaitForMode(EgaGraphicsMode));
}

TEST(VortleExe, QuitKeysDuringAPictureEndWithExitCodeZero) {
    for (uint8_t key : {uint8_t(KeyEsc), uint8_t('Q'), uint8_t('q')}) {
        // A quit key ends the whole program, so each key needs a run of its own.
        ProgramRun run;
        ASSERT_TRUE(StartProgramRun(run, "VORTLE.EXE")) << run.error;
        StartGo(run);
        PushKey(KeyWordForCharacter(key));
        ASSERT_TRUE(WaitForExit(run, Patience));
        EXPECT_EQ(ExitCodeOf(run), 0) << key;
        EXPECT_EQ(TheMachine().cursorShape, PowerOnCursorShape) << key;
        EXPECT_EQ(TheMachine().displayMode, ColourTextMode) << key;
    }
}

TEST(VortleExe, AnArrowEndsAPictureWithoutMovingTheMenu) {
    ProgramRun run;
    ASSERT_TRUE(StartProgramRun(run, "VORTLE.EXE")) << run.error;
    StartGo(run);
    // The picture reads only the 0 of the arrow and leaves its scan code waiting. The command loop
    // drops that when it starts; otherwise it could move the bar from File to Color and the next
    // Enter would open the wrong pull-down.
    PushKey(ExtendedKeyWord(ScanRight));
    OpenFileMenu(run); // File, not Color
    EXPECT_EQ(ScreenDump().find("Green Tbl"), std::string::npos);
    Type(run, KeyWordForCharacter('q')); // QUIT
    ASSERT_TRUE(WaitForExit(run, Patience));
    EXPECT_EQ(ExitCodeOf(run), 0);
    EXPECT_EQ(TheMachine().cursorShape, PowerOnCursorShape);
    // Quitting leaves the menu bar's row blank and on black.
    EXPECT_EQ(ScreenText(1, 1, 80), std::string(80, ' '));
    EXPECT_EQ(ScreenAttribute(1, 1) >> 4, 0);
}

void NoEga(MachineSettings& s) {
    s.adapter = Adapter::None;
}

// The menus need only text mode, so the missing adapter shows when GO! asks for graphics: the
// program then ends with 1 and its message stays on the text screen.
TEST(VortleExe, WithoutEgaTheMenusWorkAndThePictureEndsWithExitCodeOne) {
    ProgramRun run;
    ASSERT_TRUE(StartProgramRun(run, "VORTLE.EXE", NoEga)) << run.error;
    OpenFileMenu(run);
    Type(run, KeyWordForCharacter('g'));
    ASSERT_TRUE(WaitForExit(run, Patience));
    EXPECT_EQ(ExitCodeOf(run), 1);
    EXPECT_NE(ScreenDump().find("SORRY! You must have EGA to run Vortle"), std::string::npos)
        << ScreenDump();
}

TEST(VortleExe, TheDiskCarriesSampleSetupsThatLoad) {
    ProgramRun run;
    ASSERT_TRUE(StartProgramRun(run, "VORTLE.EXE")) << run.error;
    OpenFileMenu(run);
    // Four rows down from AutoCycle: GO!, List Set Ups, Save Set Up, Load Set Up.
    for (int i = 0; i < 4; ++i)
        Type(run, ExtendedKeyWord(ScanDown));
    Type(run, KeyWordForCharacter(KeyEnter)); // Load Set Up
    ASSERT_TRUE(WaitForTextAnywhere(run, "File Name:", Patience));
    // Seeing the prompt does not yet mean that its key read has begun, so the name is typed only
    // after this second wait.
    ASSERT_TRUE(WaitUntilReading(run));
    // The name is typed without its extension, which the program adds itself; the return ends the
    // entry.
    TypeText("A:\\LAGOON\r");
    ASSERT_TRUE(WaitForText(run, 33, 14, "9999", Patience)); // its Echo
    EXPECT_EQ(ScreenText(33, 11, 4), "3000");
    StopProgramRun(run);
}

// A menu command of the File pull-down, from the menu screen: the bar
// moves by rows from the item chosen last, then Enter.
void ChooseFileItem(ProgramRun& run, int rows) {
    OpenFileMenu(run);
    // A negative count moves up, and 0 goes straight to Enter, which chooses the same item again.
    for (int i = 0; i < std::abs(rows); ++i)
        Type(run, ExtendedKeyWord(rows > 0 ? ScanDown : ScanUp));
    Type(run, KeyWordForCharacter(KeyEnter));
    ASSERT_TRUE(WaitForTextAnywhere(run, "File Name:", Patience)) << ScreenDump();
    ASSERT_TRUE(WaitUntilReading(run));
}

TEST(VortleExe, APipeOrADeviceAsASetupIsAFileThatIsNotThereAtOnce) {
    // Declared before the run, so the directories outlive the program that uses them.
    testdrives::TemporaryDrives drives;
    // Opening a pipe that nobody writes to would block, and reading /dev/zero would never reach an
    // end. The program must therefore turn both away without waiting on them.
    ASSERT_EQ(mkfifo((drives.disk / "PIPE.VTL").c_str(), 0644), 0);
    std::filesystem::create_symlink("/dev/zero", drives.disk / "ZERO.VTL");
    // UseDrives takes the directories from these two variables, so they are set before the program
    // starts.
    testdrives::diskForMachine = drives.disk.string();
    testdrives::startForMachine = drives.start.string();
    ProgramRun run;
    ASSERT_TRUE(StartProgramRun(run, "VORTLE.EXE", testdrives::UseDrives)) << run.error;
    // The rows are relative: 4 leads from AutoCycle to Load Set Up, 0 stays there, and -1 goes up
    // to Save Set Up, which is why the last message speaks of creating.
    const struct {
        int rows; // from AutoCycle to Load Set Up, and on
        const char* typed;
        const char* message;
    } cases[] = {
        {4, "A:\\PIPE\r", "SORRY! Can't Find A:\\PIPE.VTL"},
        {0, "A:\\ZERO\r", "SORRY! Can't Find A:\\ZERO.VTL"},
        {-1, "A:\\PIPE\r", "SORRY! Can't Create A:\\PIPE.VTL"},
    };
    for (const auto& c : cases) {
        ChooseFileItem(run, c.rows);
        TypeText(c.typed);
        EXPECT_TRUE(WaitForTextAnywhere(run, c.message, Patience)) << c.message << "\n"
                                                                   << ScreenDump();
        // Closes the message, so that the next round finds the menu screen again.
        Type(run, KeyWordForCharacter(KeyEsc));
    }
    ASSERT_TRUE(WaitForMenuScreen(run));
    StopProgramRun(run);
    // The refused save must not have replaced the pipe with an ordinary file.
    EXPECT_EQ(std::filesystem::status(drives.disk / "PIPE.VTL").type(),
              std::filesystem::file_type::fifo);
}

// Started with /S, as a screen saver starts it: AutoCycle at once, with no
// key, over the setup named after the switch (its palette shows), until a
// quit key; a setup that cannot be read ends it with 1.
TEST(VortleExe, TheSwitchSRunsAutoCycleOverTheNamedSetup) {
    testdrives::TemporaryDrives drives;
    testdrives::diskForMachine = drives.disk.string();
    testdrives::startForMachine = drives.start.string();
    SetupRecord saved{};
    saved.settings = {1000, 2000, 3, 1, 2, 7};
    saved.Palette.count = 16;
    // Entry 0 keeps the zero from the initializer; the other fifteen get one recognisable colour,
    // so a single entry is enough to tell that this palette was loaded.
    for (int i = 1; i < 16; ++i)
        saved.Palette.colours[i] = 0x3C;
    for (int i = 0; i < ColorTableSize; ++i)
        saved.ColorTable[i] = static_cast<int16_t>(i + 1);
    const SetupBytes bytes = EncodeSetupRecord(saved);
    testdrives::WriteHostFile(drives.start / "MINE.VTL", std::string(bytes.begin(), bytes.end()));

    // The full name, then a small letter with a small name and no extension, which must find the
    // same file, then the switch alone.
    for (const char* tail : {"/S MINE.VTL", "/s mine", "/S"}) {
        ProgramRun run;
        ASSERT_TRUE(StartProgramRun(run, "VORTLE.EXE", testdrives::UseDrives, tail)) << run.error;
        ASSERT_TRUE(WaitForMode(EgaGraphicsMode)) << tail << "\n" << ScreenDump();
        // Without a name no setup is loaded, so there is no palette to expect.
        if (std::string_view(tail) != "/S") {
            const ScreenReading reading;
            EXPECT_EQ(TheMachine().palette[5], 0x3C) << tail;
        }
        PushKey(KeyWordForCharacter(KeyEsc));
        ASSERT_TRUE(WaitForExit(run, Patience)) << tail;
        EXPECT_EQ(ExitCodeOf(run), 0) << tail;
    }
    // NONE.VTL was never written. No key is pushed either: the program has to end by itself.
    ProgramRun run;
    ASSERT_TRUE(StartProgramRun(run, "VORTLE.EXE", testdrives::UseDrives, "/S NONE.VTL"));
    ASSERT_TRUE(WaitForExit(run, Patience));
    EXPECT_EQ(ExitCodeOf(run), 1);
}

} // namespace
