#include <gtest/gtest.h>

#include <string>

#include "platform/testing/drives.h"
#include "platform/dos/dos.h"
#include "platform/dos/dospath.h"
#include "platform/host/settings.h"

using namespace testdrives;

namespace {

class DosPaths : public ::testing::Test {
  protected:
    TemporaryDrives drives;
    void SetUp() override {
        WriteHostFile(drives.disk / "VORTLE.EXE", "x");
        WriteHostFile(drives.disk / "SETS" / "Mine.vtl", "x");
        WriteHostFile(drives.start / "docs" / "Readme.TXT", "x");
        drives.StartMachine();
    }
    std::string Mapped(std::string_view dosPath) {
        std::string host;
        return HostPathOf(dosPath, host) ? host : "(no host path)";
    }
};

TEST_F(DosPaths, MapOntoTheDiskAndStartDirectories) {
    const std::string a = drives.disk.string(), c = drives.start.string();
    const struct {
        const char* dos;
        std::string host;
    } cases[] = {
        {"A:\\VORTLE.EXE", a + "/VORTLE.EXE"},
        {"a:vortle.exe", a + "/VORTLE.EXE"},
        {"A:/Sets/MINE.VTL", a + "/SETS/Mine.vtl"},
        {"A:\\.\\sets\\.\\mine.VTL", a + "/SETS/Mine.vtl"},
        {"A:\\SETS\\..\\..\\..\\VORTLE.EXE", a + "/VORTLE.EXE"},
        {"A:..", a},
        {"C:\\DOCS\\README.TXT", c + "/docs/Readme.TXT"},
        {"DOCS\\readme.txt", c + "/docs/Readme.TXT"},
        {"\\docs/README.txt", c + "/docs/Readme.TXT"},
        {"c:docs\\..\\DOCS\\Readme.txt", c + "/docs/Readme.TXT"},
        {"New.Vtl", c + "/New.Vtl"},
        {"A:\\NewDir\\Sub\\X.y", a + "/NewDir/Sub/X.y"},
        {"A:\\NewDir\\..\\sets\\MINE.VTL", a + "/SETS/Mine.vtl"},
        {"", c},
    };
    for (const auto& k : cases)
        EXPECT_EQ(Mapped(k.dos), k.host) << k.dos;
}

TEST_F(DosPaths, DrivesTheMachineDoesNotHaveNameNothing) {
    for (const char* dos : {"B:\\FILE", "D:FILE", "Z:\\", "1:\\X"})
        EXPECT_EQ(Mapped(dos), "(no host path)") << dos;
    EXPECT_EQ(Mapped(std::string_view("MINE\0.VTL", 9)), "(no host path)");
}

TEST_F(DosPaths, LongHostPathsAreNeverCut) {
    std::string dos = "C:";
    std::filesystem::path host = drives.start;
    for (int i = 0; i < 30; ++i) {
        const std::string name = "level" + std::to_string(i) + "dir";
        dos += "\\" + UpperCaseAscii(name);
        host /= name;
    }
    WriteHostFile(host / "deep.txt", "line\r\n");
    dos += "\\DEEP.TXT";
    ASSERT_GT(host.string().size(), 300u);
    EXPECT_EQ(Mapped(dos), (host / "deep.txt").string());
    EXPECT_TRUE(FileExists(dos));
}

TEST(DosOwnProgramPath, IsOnDriveAWhenTheProgramLiesOnTheDisk) {
    const std::string exeDir = ExecutableDirectory();
    diskForMachine = exeDir;
    startForMachine = "/nonexistent";
    StartTestMachine(UseDrives);
    EXPECT_EQ(OwnProgramPath().Str(), "A:\\PLATFORM_TESTS");

    diskForMachine = "/nonexistent";
    startForMachine = std::filesystem::path(exeDir).parent_path().string();
    StartTestMachine(UseDrives);
    const std::string last = UpperCaseAscii(std::filesystem::path(exeDir).filename().string());
    EXPECT_EQ(OwnProgramPath().Str(), "C:\\" + last + "\\PLATFORM_TESTS");

    // Neither drive holds it: no path, so names are looked up in the current directory.
    startForMachine = "/nonexistent";
    StartTestMachine(UseDrives);
    EXPECT_EQ(OwnProgramPath().Str(), "");
    diskForMachine.clear();
    startForMachine.clear();
}

TEST(DosSplitPath, SplitsIntoDirectoryNameAndExtension) {
    const std::string longDir = "C:\\" + std::string(70, 'D') + "\\";
    const struct {
        std::string path, dir, name, ext;
    } cases[] = {
        {"A:\\TESSARIN.EXE", "A:\\", "TESSARIN", ".EXE"},
        {"A:\\SETS\\MINE", "A:\\SETS\\", "MINE", ""},
        {"MINE.TXT", "", "MINE", ".TXT"},
        {"C:MINE.VTL", "C:", "MINE", ".VTL"},
        {"a:/sets/mine.vtl", "a:\\sets\\", "mine", ".vtl"},
        {"VERYLONGNAME.TEXT", "", "VERYLONG", ".TEX"},
        {"DIR.D\\FILE", "DIR.D\\", "FILE", ""},
        {"..\\UP.", "..\\", "UP", "."},
        // A directory longer than DOS allowed has no cut that names the same place.
        {longDir + "X.Y", "", "", ""},
        {"C:\\" + std::string(63, 'D') + "\\X.Y", "C:\\" + std::string(63, 'D') + "\\", "X", ".Y"},
        {"", "", "", ""},
    };
    for (const auto& k : cases) {
        ShortString<67> dir;
        ShortString<8> name;
        ShortString<4> ext;
        SplitPath(k.path, dir, name, ext);
        EXPECT_EQ(dir.Str(), k.dir) << k.path;
        EXPECT_EQ(name.Str(), k.name) << k.path;
        EXPECT_EQ(ext.Str(), k.ext) << k.path;
    }
}

} // namespace
