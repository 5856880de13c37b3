// FROSTLIN.EXE as a whole: started from the disk on a headless machine, keys
// typed in, the exit code read back.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "platform/base/keys.h"
#include "platform/driver/driver.h"
#include "platform/machine/keyboard.h"
#include "platform/machine/machine.h"
#include "testkit/testing.h"

namespace {

constexpr int Patience = 20000; // milliseconds; a generous bound, not a measure

void LowMemory(MachineSettings& settings) {
    settings.memoryKb = 128;
}

std::string BlankScreen() {
    std::string screen;
    for (int row = 1; row <= ScreenRows; ++row) {
        screen += std::string(ScreenColumns, ' ');
        if (row < ScreenRows) screen += '\n';
    }
    return screen;
}

uint16_t Key(uint8_t c) {
    return KeyWordForCharacter(c);
}

TEST(FrostlinProgram, QDuringARunEndsWithZeroInTheStartUpTextMode) {
    ProgramRun run;
    ASSERT_TRUE(StartProgramRun(run, "FROSTLIN.EXE")) << run.error;
    ASSERT_TRUE(WaitForText(run, 34, 4, "The Frostlin", Patience));
    PushKey(Key('x')); // leaves the title screen: the figures start
    PushKey(Key('q'));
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

struct AdapterCase {
    const char* name;
    void (*adjust)(MachineSettings&);
};
void PrintTo(const AdapterCase& c, std::ostream* os) {
    *os << c.name;
}

const AdapterCase NoEgaCases[] = {
    {"None", [](MachineSettings& s) { s.adapter = Adapter::None; }},
    {"Mono", [](MachineSettings& s) { s.adapter = Adapter::Mono; }},
};

class FrostlinWithoutEga : public ::testing::TestWithParam<AdapterCase> {};

TEST_P(FrostlinWithoutEga, GivesItsMessageAndExitCodeOne) {
    ProgramRun run;
    ASSERT_TRUE(StartProgramRun(run, "FROSTLIN.EXE", GetParam().adjust)) << run.error;
    // The adapter is found missing only when the title screen is left.
    ASSERT_TRUE(WaitForText(run, 34, 4, "The Frostlin", Patience));
    PushKey(Key('x'));
    ASSERT_TRUE(WaitForExit(run, Patience));
    EXPECT_EQ(ExitCodeOf(run), 1);
    EXPECT_EQ(ScreenText(1, 3, 52), "       SORRY You must have 256k EGA to run Frostlin!");
    EXPECT_EQ(ScreenAttribute(8, 3), 0x04);
    EXPECT_EQ(ScreenText(1, 1, 80), std::string(80, ' '));
}

INSTANTIATE_TEST_SUITE_P(Frostlin, FrostlinWithoutEga, ::testing::ValuesIn(NoEgaCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Keys typed ahead on the title screen, all waiting before the first
// generation, and where they lead: the end of the program, or back to the
// title screen and on into the customisation menu (which only the title
// screen's C opens; in a run C restarts the figure).
enum class Outcome { Ends, ReachesMenu };

struct RunKeysCase {
    const char* name;
    std::vector<uint16_t> keys;
    Outcome outcome;
};
void PrintTo(const RunKeysCase& c, std::ostream* os) {
    *os << c.name;
}

const RunKeysCase RunKeysCases[] = {
    {"EscEnds", {Key('x'), Key(KeyEsc)}, Outcome::Ends},
    {"QAfterPauseEnds", {Key('x'), Key('p'), Key('Q')}, Outcome::Ends},
    {"QTypedAheadOfARestartEnds", {Key('x'), Key('a'), Key('q')}, Outcome::Ends},
    // The second byte of an extended key is read by the restart at once:
    // Page Down's 81 is a "Q".
    {"PageDownInARunEnds", {Key('x'), ExtendedKeyWord(ScanPgDn)}, Outcome::Ends},
    // Alt+F10's 113 is a "q".
    {"AltF10InARunEnds", {Key('x'), ExtendedKeyWord(113)}, Outcome::Ends},
    // On the title screen the 0 starts the figures and the second byte is
    // the first run key: 81 ends, 82 (Ins) is an "R".
    {"PageDownOnTheTitleEnds", {ExtendedKeyWord(ScanPgDn)}, Outcome::Ends},
    {"InsOnTheTitleReturnsToIt", {ExtendedKeyWord(ScanIns), Key('c')}, Outcome::ReachesMenu},
    {"RReturnsToTheTitle", {Key('x'), Key('r'), Key('c')}, Outcome::ReachesMenu},
    // The key that ends a pause is only tested against the quit keys.
    {"RAfterPauseOnlyEndsIt",
     {Key('x'), Key('p'), Key('r'), Key('r'), Key('c')},
     Outcome::ReachesMenu},
    // So is a key typed ahead of a restart: this P does not pause.
    {"PTypedAheadOfARestartIsIgnored",
     {Key('x'), Key('a'), Key('p'), Key('r'), Key('c')},
     Outcome::ReachesMenu},
};

class FrostlinRunKeys : public ::testing::TestWithParam<RunKeysCase> {};

TEST_P(FrostlinRunKeys, TypedAheadKeysLeadWhereTheyShould) {
    ProgramRun run;
    ASSERT_TRUE(StartProgramRun(run, "FROSTLIN.EXE")) << run.error;
    ASSERT_TRUE(WaitForText(run, 34, 4, "The Frostlin", Patience));
    PushKeys(GetParam().keys);
    if (GetParam().outcome == Outcome::ReachesMenu) {
        ASSERT_TRUE(WaitForText(run, 32, 12, "CUSTOMIZATION MENU", Patience));
        PushKeys(std::vector<uint16_t>{Key('r'), Key('q')}); // RUN! back to the title, then quit
    }
    ASSERT_TRUE(WaitForExit(run, Patience));
    EXPECT_EQ(ExitCodeOf(run), 0);
    EXPECT_EQ(TheMachine().displayMode, TheMachine().startupMode);
}

INSTANTIATE_TEST_SUITE_P(Frostlin, FrostlinRunKeys, ::testing::ValuesIn(RunKeysCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
