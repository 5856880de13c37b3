#include "frostlin/flow.h"

#include <gtest/gtest.h>

#include <ostream>

#include "fixture.h"
#include "frostlin/frostlin.h"
#include "platform/base/keys.h"
#include "platform/dos/dos.h"
#include "platform/dos/host_hooks.h"
#include "platform/video/console.h"
#include "testkit/testing.h"

namespace {

using FrostlinTitle = FrostlinTest;

TEST_F(FrostlinTitle, TitleScreenShowsItsFramesAndKeyBox) {
    PushKey(KeyWordForCharacter('x'));
    TitleScreen();

    // The outer frame, stepped at its corners.
    EXPECT_EQ(ScreenText(1, 1, 80), " \xC9" + Repeat(0xCD, 76) + "\xBB ");
    // The top line runs from column 2 to 79; this row steps out to columns 1 and 80, where the
    // side lines carry on down to the mirrored steps in row 24.
    EXPECT_EQ(ScreenText(1, 2, 80), "\xC9\xBC" + std::string(76, ' ') + "\xC8\xBB");
    EXPECT_EQ(ScreenText(1, 12, 1), "\xBA");
    EXPECT_EQ(ScreenText(80, 12, 1), "\xBA");
    EXPECT_EQ(ScreenText(1, 24, 80), "\xC8\xBB" + std::string(76, ' ') + "\xC9\xBC");
    EXPECT_EQ(ScreenText(1, 25, 80), " \xC8" + Repeat(0xCD, 76) + "\xBC ");
    EXPECT_EQ(ScreenAttribute(2, 1), 0x05);
    EXPECT_EQ(ScreenAttribute(79, 25), 0x05);

    // The inner box with its square corners, and the name in it.
    EXPECT_EQ(ScreenText(20, 3, 42), "\xC9" + Repeat(0xCD, 40) + "\xBB");
    EXPECT_EQ(ScreenText(20, 7, 42), "\xC8" + Repeat(0xCD, 40) + "\xBC");
    EXPECT_EQ(ScreenText(34, 4, 12), "The Frostlin");
    EXPECT_EQ(ScreenAttribute(34, 4), 0x0D);

    // The key box, blue on grey, its key names in magenta.
    EXPECT_EQ(ScreenText(23, 10, 36), " \xC9" + Repeat(0xCD, 32) + "\xBB ");
    EXPECT_EQ(ScreenText(22, 11, 38), " \xC9\xBC" + std::string(32, ' ') + "\xC8\xBB ");
    EXPECT_EQ(ScreenText(22, 12, 38), " \xBA    While Frostlin is running:    \xBA ");
    EXPECT_EQ(ScreenText(22, 13, 38), " \xBA      \"Q\" or <Esc> Will Quit      \xBA ");
    EXPECT_EQ(ScreenText(22, 14, 38), " \xBA          \"P\" Will Pause          \xBA ");
    EXPECT_EQ(ScreenText(22, 15, 38), " \xBA       \"R\" Will Return Here       \xBA ");
    EXPECT_EQ(ScreenText(22, 16, 38), " \xBA Any Other Key Restarts Frostlin  \xBA ");
    EXPECT_EQ(ScreenText(22, 17, 38), " \xC8\xBB" + std::string(32, ' ') + "\xC9\xBC ");
    EXPECT_EQ(ScreenText(23, 18, 36), " \xC8" + Repeat(0xCD, 32) + "\xBC ");
    EXPECT_EQ(ScreenAttribute(30, 13), 0x71);
    // The Q is at column 31 and <Esc> with its brackets at 37 to 41. The quotes stay blue, as the
    // check of column 30 above shows.
    for (int column : {31, 37, 38, 39, 40, 41})
        EXPECT_EQ(ScreenAttribute(column, 13), 0x75);
    EXPECT_EQ(ScreenAttribute(35, 14), 0x75);
    EXPECT_EQ(ScreenAttribute(32, 15), 0x75);

    EXPECT_EQ(ScreenText(23, 21, 35), "Bash a \"C\" to Customize Frostlin or");
    EXPECT_EQ(ScreenAttribute(31, 21), 0x0D);
    EXPECT_EQ(ScreenAttribute(30, 21), 0x05);
    EXPECT_EQ(ScreenText(26, 22, 28), "Any Other Key to Continue...");
}

using FrostlinStart = FrostlinTest;

TEST_F(FrostlinStart, InitializationErrorLeavesItsMessageAtTheCursorAndFails) {
    MoveCursor(5, 7);
    EXPECT_EQ(ExitCodeOfCall(InitializationError), 1);
    EXPECT_EQ(ScreenText(5, 7, 47), "Sorry, Pal... Some Damned Initialization Error!");
    EXPECT_EQ(ScreenText(52, 7, 1), " ");
}

// The memory check asks for 190000 bytes, whatever the message says; the
// machines below have just under and just over that much free.
int32_t memoryKbForTest = 640;
void UseTestMemory(MachineSettings& settings) {
    settings.memoryKb = memoryKbForTest;
}

struct MemoryCase {
    const char* name;
    int32_t bytesAbove; // free memory relative to 190000, rounded to whole kilobytes
    int exitCode;
};
// GoogleTest finds this by the argument's type and prints the name in failure messages instead of
// the struct's raw bytes.
void PrintTo(const MemoryCase& c, std::ostream* os) {
    *os << c.name;
}

class FrostlinMemoryCheck : public FrostlinTest,
                            public ::testing::WithParamInterface<MemoryCase> {};

TEST_P(FrostlinMemoryCheck, AsksFor190000Bytes) {
    // What the machine keeps for itself, so the test does not depend on it.
    const int64_t reserved = int64_t{TheMachine().settings.memoryKb} * 1024 - FreeMemory();
    const int64_t wanted = 190000 + reserved + GetParam().bytesAbove;
    // Rounding goes away from the limit on either side. With nothing reserved, -1 would give
    // 189999 / 1024 = 185 KB, or 189440 bytes, and 0 would give 191023 / 1024 = 186 KB, or 190464
    // bytes.
    memoryKbForTest =
        static_cast<int32_t>(GetParam().bytesAbove < 0 ? wanted / 1024 : (wanted + 1023) / 1024);
    // The size must be set before this call and the key pushed after it, because this machine
    // replaces the one that SetUp started.
    StartTestMachine(UseTestMemory);
    // The reserve was measured on the first machine; this stops the test if the second one does
    // not land on the intended side.
    ASSERT_EQ(FreeMemory() >= 190000, GetParam().exitCode == 0) << FreeMemory();

    PushKey(KeyWordForCharacter('q')); // quits from the title screen
    EXPECT_EQ(ExitCodeOfCall(FrostlinMain), GetParam().exitCode);
    if (GetParam().exitCode == 1) {
        EXPECT_EQ(ScreenText(1, 3, 53), "       SORRY You must have 256k free to run Frostlin!");
        EXPECT_EQ(ScreenAttribute(8, 3), 0x04);
    } else {
        EXPECT_EQ(ScreenDump().find("SORRY"), std::string::npos);
    }
}

// Started with /S, as a screen saver starts it, Frostlin grows its figures
// at once: a quit key is read by the run loop after the first generation,
// not by a title screen.
TEST_F(FrostlinTitle, TheSwitchSGoesStraightToTheFigures) {
    for (const char* word : {"/S", "/s", ""}) {
        ResetFrostlin();
        char name[] = "FROSTLIN.EXE";
        std::string switchWord = word;
        char* argv[] = {name, switchWord.data(), nullptr};
        SetProgramArguments(*word ? 2 : 1, argv);
        PushKey(KeyWordForCharacter('q'));
        EXPECT_EQ(ExitCodeOfCall(FrostlinMain), 0) << word;
        SetProgramArguments(0, nullptr);
        if (*word)
            EXPECT_GT(Frostlin.figure.TipCount, 0) << word;
        else
            EXPECT_EQ(Frostlin.figure.TipCount, 0) << "the title screen took the key";
    }
}

INSTANTIATE_TEST_SUITE_P(Frostlin, FrostlinMemoryCheck,
                         ::testing::Values(MemoryCase{"JustShort", -1, 1},
                                           MemoryCase{"JustEnough", 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
