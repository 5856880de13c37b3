// TESSARIN.EXE as a whole: started from a disk on a headless machine, keys
// typed in, the screen and the exit code read back.
#include <signal.h>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/base/keys.h"
#include "platform/display/screenshot.h"
#include "platform/dos/dos.h"
#include "platform/driver/driver.h"
#include "platform/machine/keyboard.h"
#include "platform/machine/screen_reading.h"
#include "testkit/drives.h"
#include "testkit/testing.h"

namespace {

constexpr int Patience = 20000; // milliseconds; a generous bound, not a measure

struct DiskCopy {
    testdrives::TemporaryDrives drives;
    explicit DiskCopy(std::initializer_list<const char*> files) {
        for (const char* file : files)
            std::filesystem::copy_file(std::filesystem::path(BuildDiskDirectory()) / file,
                                       drives.disk / file);
        testdrives::diskForMachine = drives.disk.string();
        testdrives::startForMachine = drives.start.string();
    }
};

void SmallMachine(MachineSettings& s) {
    testdrives::UseDrives(s);
    s.memoryKb = 200; // Tessarin runs; Frostlin, 112 KB, does not fit in the 72 KB left
}

// A key once Tessarin reads, as a person types at what they see: a key
// typed before a menu or a message reads is dropped, as the PC did.
void Press(uint16_t keyWord) {
    ASSERT_TRUE(WaitUntilReadingKeys(Patience));
    PushKey(keyWord);
}

void Type(char c) {
    Press(KeyWordForCharacter(static_cast<uint8_t>(c)));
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
    Press(KeyWordForCharacter(KeyEsc));
    // The disk found is drive A:, wherever Tessarin was started from.
    Type('R');
    Type('C');
    ASSERT_TRUE(WaitForTextAnywhere(run, "SORRY Can't find file: A:\\Caromy.EXE", Patience));
    Press(KeyWordForCharacter(KeyEsc));
    Type('F');
    Type('Q');
    ASSERT_TRUE(WaitForExit(run, Patience));
    EXPECT_EQ(ExitCodeOf(run), 0);
    EXPECT_EQ(TheMachine().cursorShape, shapeAtStart);
    EXPECT_EQ(ScreenText(1, 1, 80), std::string(80, ' '));
    EXPECT_EQ(ScreenAttribute(1, 1) & 0x70, 0x10);
}

// Vortle's picture is mirrored into four quadrants: every plot and every
// erase sets the four mirror points (x, y), (640 - x, y), (x, 350 - y) and
// (640 - x, 350 - y) alike. Counts the sets of four, none of them in the
// cells of the prompt on row 24 from column 10, whose pixels differ; a
// picture cut short in the middle of one plot leaves a few.
int UnevenMirrorPoints(const Machine& m) {
    const auto inPrompt = [](int x, int y) {
        return y >= 23 * 14 && y < 24 * 14 && x >= 9 * 8 && x < 49 * 8;
    };
    int uneven = 0;
    for (int y = 1; y < 175; ++y)
        for (int x = 1; x < 320; ++x) {
            const int mx = GraphicsWidth - x, my = GraphicsHeight - y;
            if (inPrompt(x, y) || inPrompt(mx, y) || inPrompt(x, my) || inPrompt(mx, my)) continue;
            const uint8_t p = m.frame[y][x];
            if (m.frame[y][mx] != p || m.frame[my][x] != p || m.frame[my][mx] != p) ++uneven;
        }
    return uneven;
}

int PixelsSet(const Machine& m) {
    int set = 0;
    for (const auto& line : m.frame)
        for (uint8_t pixel : line)
            set += pixel != 0;
    return set;
}

TEST(TessarinProgram, ABreakInAPictureLeavesThePromptOverThePictureThenTheMenuComesBack) {
    DiskCopy disk({"TESSARIN.EXE", "VORTLE.EXE"});
    ProgramRun run;
    ASSERT_TRUE(StartProgramRun(run, "TESSARIN.EXE", testdrives::UseDrives)) << run.error;
    ASSERT_TRUE(WaitForText(run, 8, 1, "File", Patience));
    Type('R');
    Type('V');
    ASSERT_TRUE(WaitForTextAnywhere(run, "CURRENT SETTINGS", Patience));
    Press(KeyWordForCharacter(KeyEnter)); // Vortle's command loop drops one typed before
    Type('g');                            // File, GO!
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(Patience);
    const auto pictureDrawn = [] {
        const ScreenReading reading; // while Vortle draws
        return TheMachine().displayMode == EgaGraphicsMode && PixelsSet(TheMachine()) > 2000;
    };
    while (!pictureDrawn() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_TRUE(pictureDrawn());
    const pid_t vortle = TheMachine().foregroundPid.load();
    ASSERT_NE(vortle, run.pid);
    kill(vortle, SIGINT); // Ctrl+C, as the front ends deliver it

    // Tessarin waits for its key with the prompt drawn into Vortle's picture,
    // yellow (14) on red (4), shown in those text colours, and the picture
    // around it as Vortle left it.
    ASSERT_TRUE(WaitUntilReadingKeys(Patience));
    {
        const ScreenReading reading;
        const Machine& m = TheMachine();
        const std::string_view prompt = "Press Any Key to return to Tessarin Menu";
        EXPECT_EQ(m.displayMode, EgaGraphicsMode);
        EXPECT_TRUE(GraphicsTextShows(10, 24, prompt, 14, 4));
        EXPECT_TRUE(PixelsShowText(RenderScreen(m).data(), 10, 24, prompt, 0xFFFF55, 0xAA0000));
        EXPECT_GT(PixelsSet(m), 2000);
        EXPECT_LE(UnevenMirrorPoints(m), 8);
    }
    PushKey(ExtendedKeyWord(ScanUp)); // one key, if an extended one
    ASSERT_TRUE(WaitForText(run, 16, 25, "Tessarin", Patience));
    EXPECT_EQ(TheMachine().displayMode, ColourTextMode);
    EXPECT_TRUE(WaitForText(run, 8, 1, "File", Patience));
    Type('F');
    Type('Q');
    ASSERT_TRUE(WaitForExit(run, Patience));
    EXPECT_EQ(ExitCodeOf(run), 0);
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
            Type(menu);
            Type(name[0]);
            const std::string message = std::string("SORRY Can't find file: A:\\") + name + ".DOC";
            EXPECT_TRUE(WaitForTextAnywhere(run, message, Patience)) << message << "\n"
                                                                     << ScreenDump();
            Press(KeyWordForCharacter(KeyEsc));
        }
    }
    Type('F');
    Type('Q');
    ASSERT_TRUE(WaitForExit(run, Patience));
    EXPECT_EQ(ExitCodeOf(run), 0);
}

} // namespace
