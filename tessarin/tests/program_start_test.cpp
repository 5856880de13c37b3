// Starting the program table's rows: the screen saved and restored around a
// real child on this machine, the prompt after a non-zero exit code, and the
// start errors.
#include <signal.h>

#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "fixture.h"
#include "platform/display/screenshot.h"
#include "platform/dos/dos.h"
#include "platform/machine/screen_reading.h"
#include "tessarin/launcher.h"
#include "tessarin/programs.h"

namespace {

// Runs rows of the program table against real child processes and compares the screen before and
// after. Each test puts a program on the disk, draws the menu, snapshots it, then calls
// StartProgramRow, which blocks until the child has ended and any prompt or error box is answered.
// Keys and kills must therefore be arranged beforehand, by WhenScreenShows, a KeyScript or a
// second thread. The final check is that the cells equal the first snapshot.
class ProgramStart : public TessarinTest {
  protected:
    // Tessarin's menu screen, as a child finds it.
    Snapshot ShowMenuScreen() {
        RunLauncherScreen();
        return TakeSnapshot();
    }
    void RunLauncherScreen() {
        // Set before the menu is drawn, so that a child finding 0x0607 shows this shape was put
        // back for it.
        Tessarin.StartupCursorShape = 0x0607;
        DrawLauncherScreen();
    }
};

TEST_F(ProgramStart, AChildEndingWithZeroReturnsStraightToTheSameScreen) {
    PutProgram("CAROMY.EXE", "CAROMY.EXE");
    const Snapshot before = ShowMenuScreen();
    // Registered before the start, because the child waits for this key while StartProgramRow
    // blocks.
    WhenScreenShows child(20, 11, "CAROMY is not on this copy", {Plain('x')});
    StartProgramRow(3);
    ASSERT_TRUE(child.Shown());
    // The child drew on the machine and found the cursor as Tessarin did.
    EXPECT_EQ(child.Seen().cursorShape, 0x0607);
    EXPECT_EQ(TakeSnapshot().cells, before.cells);
    // Only the high byte is compared; the low byte may hold anything.
    EXPECT_EQ(TheMachine().cursorShape & 0xFF00, 0x1400); // hidden again
    EXPECT_FALSE(KeyWaiting());
}

TEST_F(ProgramStart, AKilledChildGetsThePromptOverItsScreenThenTessarinsScreenComesBack) {
    const std::string pidFile = (drives.start / "child.pid").string();
    // The pid is written under another name and then renamed, so the killer thread cannot read a
    // half-written file. exec keeps the shell's pid, so the signal ends the sleep itself and
    // leaves no orphan behind.
    Put("VORTLE.EXE",
        "#!/bin/sh\necho $$ > " + pidFile + ".new\nmv " + pidFile + ".new " + pidFile +
            "\nexec sleep 30\n",
        0755);
    const Snapshot before = ShowMenuScreen();
    Snapshot loading;
    std::thread killer([&] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!std::filesystem::exists(pidFile) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        // Taken before the kill: this child draws nothing, so the snapshot holds just what
        // Tessarin left on the screen for it.
        loading = TakeSnapshot();
        const pid_t child = std::stoi(testdrives::ReadHostFile(pidFile));
        kill(child, SIGKILL);
    });
    WhenScreenShows prompt(10, 24, "Press Any Key to return to Tessarin Menu", {Up});
    StartProgramRow(1);
    killer.join();
    ASSERT_TRUE(prompt.Shown());

    EXPECT_EQ(loading.Text(1, 1, 30), "       Loading Vortle. . .    ");
    EXPECT_EQ(loading.Attribute(8, 1), 0x0E);
    for (int row = 2; row <= 25; ++row)
        EXPECT_EQ(loading.Text(1, row, 80), std::string(80, ' ')) << row;
    EXPECT_EQ(loading.cursorShape, 0x0607);

    EXPECT_EQ(prompt.Seen().Attribute(10, 24), 0x4E);
    // Seven blanks and fifteen characters make the 22 columns: the loading line still stands while
    // the prompt waits on row 24.
    EXPECT_EQ(prompt.Seen().Text(1, 1, 22), "       Loading Vortle.");
    // One arrow is one key: both of its bytes went.
    EXPECT_EQ(TakeSnapshot().cells, before.cells);
    EXPECT_FALSE(KeyWaiting());
}

TEST_F(ProgramStart, AChildKilledInGraphicsModeLeavesItsPictureUnderThePromptThenTessarinsScreen) {
    PutProgram("FROSTLIN.EXE", "FROSTLIN.EXE");
    const Snapshot before = ShowMenuScreen();
    WhenScreenShows title(34, 4, "The Frostlin", {Plain('x')});
    bool promptInPicture = false;
    std::thread killer([&] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        const auto inGraphics = [] {
            const ScreenReading reading; // while the child switches modes
            return TheMachine().displayMode == EgaGraphicsMode;
        };
        // The child's screen can change before its parent names it the
        // foreground program; a kill of pid 0 would end this test itself.
        const auto child = [] { return TheMachine().foregroundPid.load(); };
        while ((!inGraphics() || child() <= 0 || child() == getpid()) &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        if (child() > 0 && child() != getpid()) kill(child(), SIGKILL);
        // The prompt is drawn into the picture in yellow on red, and shows
        // so whatever Frostlin's palette made of those colour numbers.
        if (WaitUntilReadingKeys(20000)) {
            const std::string_view text = "Press Any Key to return to Tessarin Menu";
            const std::vector<uint32_t> shown = [] {
                const ScreenReading reading;
                return RenderScreen(TheMachine());
            }();
            promptInPicture = inGraphics() && GraphicsTextShows(10, 24, text, 14, 4) &&
                              PixelsShowText(shown.data(), 10, 24, text, 0xFFFF55, 0xAA0000);
        }
        PushKey(KeyWordForCharacter('x'));
    });
    StartProgramRow(2);
    killer.join();
    ASSERT_TRUE(title.Shown());
    EXPECT_TRUE(promptInPicture);
    EXPECT_EQ(TheMachine().displayMode, ColourTextMode);
    EXPECT_EQ(TakeSnapshot().cells, before.cells);
}

void MemoryFor(MachineSettings& s, int kb) {
    s.memoryKb = kb;
}

// The memory size picks the failure: with 200 KB Frostlin is refused at the start as out of
// memory, while 313 KB lets it run far enough to print its own message.
TEST_F(ProgramStart, AChildEndingWithOneLeavesItsMessageUnderThePrompt) {
    // Frostlin loads, then finds less than the 256 KB it wants free.
    StartMachine([](MachineSettings& s) { MemoryFor(s, 313); });
    PutProgram("FROSTLIN.EXE", "FROSTLIN.EXE");
    const Snapshot before = ShowMenuScreen();
    WhenScreenShows prompt(10, 24, "Press Any Key to return to Tessarin Menu", {Plain(' ')});
    StartProgramRow(2);
    ASSERT_TRUE(prompt.Shown());
    EXPECT_EQ(prompt.Seen().Text(1, 3, 53),
              "       SORRY You must have 256k free to run Frostlin!");
    EXPECT_EQ(TakeSnapshot().cells, before.cells);
}

struct StartErrorCase {
    const char* name;
    // Counted from 1: Vortle, Frostlin, Caromy, Dunelot, Pipewyn.
    int16_t row;
    const char* file;    // put on the disk under the row's name; nullptr: none
    const char* content; // nullptr: the built program of that name
    // Used only when content is given; the other cases leave it 0.
    mode_t mode;
    int memoryKb;
    const char* message;
};
// GoogleTest finds this by its name and prints the case's name instead of its raw bytes.
void PrintTo(const StartErrorCase& c, std::ostream* os) {
    *os << c.name;
}

const StartErrorCase StartErrorCases[] = {
    {"Missing", 3, nullptr, nullptr, 0, 640, "SORRY Can't find file: A:\\Caromy.EXE"},
    {"NotAProgram", 4, "DUNELOT.EXE", "MZ garbage", 0755, 640,
     "ERROR! Program may be corrupted: A:\\Dunelot.EXE"},
    {"NotExecutable", 5, "PIPEWYN.EXE", "#!/bin/sh\nexit 0\n", 0644, 640,
     "ERROR! Program may be corrupted: A:\\Pipewyn.EXE"},
    {"TooBigForTheMemory", 2, "FROSTLIN.EXE", nullptr, 0, 200, "ERROR! Out Of Memory"},
};

class ProgramStartError : public ProgramStart,
                          public ::testing::WithParamInterface<StartErrorCase> {};

// The lambda given to StartMachine captures nothing, so the case's size reaches it through this
// variable, which must be set first.
int memoryForCase = 640;

TEST_P(ProgramStartError, IsShownAfterTheScreenIsRestoredAndStartsNothing) {
    const StartErrorCase& c = GetParam();
    memoryForCase = c.memoryKb;
    StartMachine([](MachineSettings& s) { MemoryFor(s, memoryForCase); });
    if (c.file != nullptr && c.content != nullptr) Put(c.file, c.content, c.mode);
    if (c.file != nullptr && c.content == nullptr) PutProgram(c.file, c.file);
    const Snapshot before = ShowMenuScreen();
    KeyScript script;
    // The looks on either side of the x show whether the box reacted to it; Esc then closes the
    // box.
    script << Look() << Plain('x') << Look() << Esc;
    const std::vector<Snapshot> seen = script.Run([&] { StartProgramRow(c.row); });
    ASSERT_EQ(seen.size(), 2u);
    const std::string shown(seen[0].cells.size() / 2, ' ');
    // The rows are joined without separators, so a match does not depend on where the box stands.
    std::string text;
    for (int row = 1; row <= 25; ++row)
        text += seen[0].Text(1, row, 80);
    EXPECT_NE(text.find(c.message), std::string::npos) << text;
    // The box waits for Esc alone, over Tessarin's own screen.
    EXPECT_EQ(seen[1].cells, seen[0].cells);
    // Only the top and bottom rows are compared with the menu, as the box covers part of the
    // screen between them.
    EXPECT_EQ(seen[0].Text(1, 1, 80), before.Text(1, 1, 80));
    EXPECT_EQ(seen[0].Text(1, 25, 80), before.Text(1, 25, 80));
    EXPECT_EQ(ChildExitCode(), 0);
    EXPECT_EQ(TakeSnapshot().cells, before.cells);
}

// The names become part of the test names, so they must be unique and free of blanks.
INSTANTIATE_TEST_SUITE_P(Tessarin, ProgramStartError, ::testing::ValuesIn(StartErrorCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProgramStart, WithNoDiskDirectoryTheProgramIsLookedForInTheCurrentDirectory) {
    Tessarin.DiskDirectory = "";
    // Written to the start directory, not the disk. No key is scripted, because a child ending
    // with 0 brings no prompt.
    testdrives::WriteHostFile(drives.start / "VORTLE.EXE", "#!/bin/sh\nexit 0\n", 0755);
    const Snapshot before = ShowMenuScreen();
    StartProgramRow(1);
    EXPECT_EQ(TakeSnapshot().cells, before.cells);
    EXPECT_EQ(ChildExitCode(), 0);
    // An exit code of 0 alone proves little, as failed starts leave it 0 too; the DOS error tells
    // the two apart.
    EXPECT_EQ(LastDosError(), 0);
}

} // namespace
