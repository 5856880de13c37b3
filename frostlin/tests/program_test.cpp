// FROSTLIN.EXE as a whole: started from the disk on a headless machine, keys
// typed in, the exit code read back.
#include <gtest/gtest.h>

#include <string>

#include "platform/driver.h"
#include "platform/keyboard.h"
#include "platform/keys.h"
#include "platform/machine.h"
#include "platform/testing.h"

namespace {

constexpr int Patience = 20000; // milliseconds; a generous bound, not a measure

void LowMemory(MachineSettings& settings) {
    settings.memoryKb = 128;
}
void NoGraphicsAdapter(MachineSettings& settings) {
    settings.adapter = Adapter::None;
}

std::string BlankScreen() {
    std::string screen;
    for (int row = 1; row <= ScreenRows; ++row) {
        screen += std::string(ScreenColumns, ' ');
        if (row < ScreenRows) screen += '\n';
    }
    return screen;
}

TEST(FrostlinProgram, QDuringARunEndsWithZeroInTheStartUpTextMode) {
    ProgramRun run;
    ASSERT_TRUE(StartProgramRun(run, "FROSTLIN.EXE")) << run.error;
    ASSERT_TRUE(WaitForText(run, 34, 4, "The Frostlin", Patience));
    PushKey(KeyWordForCharacter('x')); // leaves the title screen: the figures start
    PushKey(KeyWordForCharacter('q'));
    ASSERT_TRUE(WaitForExit(run, Patience));
    EXPECT_EQ(ExitCodeOf(run), 0);
    EXPECT_EQ(TheMachine().displayMode, TheMachine().startupMode);
    EXPECT_EQ(ScreenDump(), BlankScreen());
}

TEST(FrostlinProgram, ShortMemoryGivesItsMessageAndExitCodeOne) {
    ProgramRun run;
    ASSERT_TRUE(StartProgramRun(run, "FROSTLIN.EXE", LowMemory)) << run.error;
    ASSERT_TRUE(WaitForExit(run, Patience));
    EXPECT_EQ(ExitCodeOf(run), 1);
    EXPECT_EQ(ScreenText(1, 3, 53), "       SORRY You must have 256k free to run Frostlin!");
    EXPECT_EQ(ScreenAttribute(8, 3), 0x04);
}

TEST(FrostlinProgram, NoEgaGivesItsMessageAndExitCodeOne) {
    ProgramRun run;
    ASSERT_TRUE(StartProgramRun(run, "FROSTLIN.EXE", NoGraphicsAdapter)) << run.error;
    // The adapter is found missing only when the title screen is left.
    ASSERT_TRUE(WaitForText(run, 34, 4, "The Frostlin", Patience));
    PushKey(KeyWordForCharacter('x'));
    ASSERT_TRUE(WaitForExit(run, Patience));
    EXPECT_EQ(ExitCodeOf(run), 1);
    EXPECT_EQ(ScreenText(1, 3, 52), "       SORRY You must have 256k EGA to run Frostlin!");
    EXPECT_EQ(ScreenAttribute(8, 3), 0x04);
    EXPECT_EQ(ScreenText(1, 1, 80), std::string(80, ' '));
}

} // namespace
