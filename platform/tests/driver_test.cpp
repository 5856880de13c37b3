/*
 * Starts programs of the disk through the driver, types keys to them, waits for text on the
 * machine's screen and checks how each run ended. One ProgramRun carries a run from its start to
 * its exit code, which is -1 while the program still runs.
 */
#include "platform/driver/driver.h"

#include <gtest/gtest.h>

#include <signal.h>

#include "platform/base/keys.h"
#include "platform/machine/keyboard.h"
#include "testkit/testing.h"

namespace {

const char* const StandInLine = "CAROMY is not on this copy of the disk.";

TEST(Driver, RunsAProgramOfTheDiskAndTypesIntoIt) {
    ProgramRun run;
    ASSERT_TRUE(StartProgramRun(run, "caromy.exe")) << run.error;
    ASSERT_TRUE(WaitForText(run, 20, 11, StandInLine, 10000)) << ScreenDump();
    EXPECT_TRUE(WaitForText(run, 27, 13, "Press any key to go back.", 1000));
    EXPECT_TRUE(ProgramRunning(run));
    EXPECT_EQ(ExitCodeOf(run), -1);
    PushKey(ExtendedKeyWord(ScanDown)); // an extended key is one key
    ASSERT_TRUE(WaitForExit(run, 10000));
    EXPECT_EQ(ExitCodeOf(run), 0);
    // The program's last screen stays on the machine.
    EXPECT_EQ(ScreenText(20, 11, 39), StandInLine);
}

TEST(Driver, StopsAProgramThatIsStillRunning) {
    ProgramRun run;
    ASSERT_TRUE(StartProgramRun(run, "DUNELOT.EXE")) << run.error;
    ASSERT_TRUE(WaitForTextAnywhere(run, "DUNELOT is not on this copy", 10000));
    // The short wait runs out with the program still waiting for a key, so the stop below meets a
    // live process.
    EXPECT_FALSE(WaitForExit(run, 20));
    StopProgramRun(run);
    EXPECT_FALSE(ProgramRunning(run));
    // An end by signal is told as 128 plus its number: 137 for SIGKILL.
    EXPECT_EQ(ExitCodeOf(run), 128 + SIGKILL);
}

TEST(Driver, WaitingForTextEndsWhenTheProgramEndsWithoutIt) {
    ProgramRun run;
    ASSERT_TRUE(StartProgramRun(run, "PIPEWYN.EXE")) << run.error;
    PushKey(KeyWordForCharacter(KeyEsc));
    EXPECT_FALSE(WaitForText(run, 1, 1, "never shown", 60000));
    // Tells the end of the program from a wait that merely ran out of time, as both return false.
    EXPECT_TRUE(run.ended);
    EXPECT_EQ(ExitCodeOf(run), 0);
}

TEST(Driver, AProgramFileNotOnTheDiskIsNotStarted) {
    ProgramRun run;
    EXPECT_FALSE(StartProgramRun(run, "NOTHERE.EXE"));
    EXPECT_NE(run.error.find("NOTHERE.EXE"), std::string::npos) << run.error;
    EXPECT_FALSE(ProgramRunning(run));
}

} // namespace
