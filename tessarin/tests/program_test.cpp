// TESSARIN.EXE as a whole: started from a disk on a headless machine, keys
// typed in, the screen and the exit code read back.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "platform/base/keys.h"
#include "platform/dos/dos.h"
#include "platform/machine/keyboard.h"
#include "platform/testing/driver.h"
#include "platform/tests/dos_test_drives.h"

namespace {

constexpr int Patience = 20000; // milliseconds; a generous bound, not a measure

struct DiskCopy {
    testdrives::TemporaryDrives drives;
    explicit DiskCopy(std::initializer_list<const char*> files) {
        for (const char* file : files)
            std::filesystem::copy_file(std::filesystem::path(VPC_TEST_DISK_DIR) / file,
                                       drives.disk / file);
        testdrives::diskForMachine = drives.disk.string();
        testdrives::startForMachine = drives.start.string();
    }
};

void SmallMachine(MachineSettings& s) {
    testdrives::UseDrives(s);
    s.memoryKb = 200; // Tessarin runs; Frostlin, 112 KB, does not fit in the 72 KB left
}

void Type(char c) {
    PushKey(KeyWordForCharacter(static_cast<uint8_t>(c)));
}

TEST(TessarinProgram, StartErrorsAreShownOverTheMenuAndQuitEndsWithZero) {
    DiskCopy disk({"TESSARIN.EXE", "FROSTLIN.EXE"});
    ProgramRun run;
    ASSERT_TRUE(StartProgramRun(run, "TESSARIN.EXE", SmallMachine)) << run.error;
    ASSERT_TRUE(WaitForText(run, 8, 1, "File", Patience));
    const uint16_t shapeAtStart = 0x0607;

    Type('R');
    Type('F');
    ASSERT_TRUE(WaitForTextAnywhere(run, "ERROR! Out Of Memory", Patience));
    EXPECT_EQ(ScreenText(16, 25, 8), "Tessarin");
    PushKey(KeyWordForCharacter(KeyEsc));
    // The disk found is drive A:, wherever Tessarin was started from.
    Type('R');
    Type('C');
    ASSERT_TRUE(WaitForTextAnywhere(run, "SORRY Can't find file: A:\\Caromy.EXE", Patience));
    PushKey(KeyWordForCharacter(KeyEsc));
    Type('F');
    Type('Q');
    ASSERT_TRUE(WaitForExit(run, Patience));
    EXPECT_EQ(ExitCodeOf(run), 0);
    EXPECT_EQ(TheMachine().cursorShape, shapeAtStart);
    EXPECT_EQ(ScreenText(1, 1, 80), std::string(80, ' '));
    EXPECT_EQ(ScreenAttribute(1, 1) & 0x70, 0x10);
}

TEST(TessarinProgram, APipeOrADeviceAsADocumentIsReportedAtOnce) {
    DiskCopy disk({"TESSARIN.EXE"});
    ASSERT_EQ(mkfifo((disk.drives.disk / "VORTLE.DOC").c_str(), 0644), 0);
    std::filesystem::create_symlink("/dev/zero", disk.drives.disk / "FROSTLIN.DOC");
    std::filesystem::create_symlink("/etc/passwd", disk.drives.disk / "CAROMY.DOC");
    ProgramRun run;
    ASSERT_TRUE(StartProgramRun(run, "TESSARIN.EXE", testdrives::UseDrives)) << run.error;
    ASSERT_TRUE(WaitForText(run, 8, 1, "File", Patience));
    for (const char* name : {"Vortle", "Frostlin", "Caromy"}) {
        for (char menu : {'D', 'P'}) {
            // A key typed before the menu reads is dropped, as the PC did.
            for (char key : {menu, name[0]}) {
                ASSERT_TRUE(WaitUntilReadingKeys(Patience));
                Type(key);
            }
            const std::string message = std::string("SORRY Can't find file: A:\\") + name + ".DOC";
            EXPECT_TRUE(WaitForTextAnywhere(run, message, Patience)) << message << "\n"
                                                                     << ScreenDump();
            ASSERT_TRUE(WaitUntilReadingKeys(Patience));
            PushKey(KeyWordForCharacter(KeyEsc));
        }
    }
    Type('F');
    Type('Q');
    ASSERT_TRUE(WaitForExit(run, Patience));
    EXPECT_EQ(ExitCodeOf(run), 0);
}

} // namespace
