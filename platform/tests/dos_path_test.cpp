#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/dos/inner/beneath.h"
#include "platform/dos/inner/dos_names.h"
#include "platform/dos/inner/dospath.h"
#include "platform/host/settings.h"
#include "testkit/drives.h"

using namespace testdrives;

namespace {

class DosPaths : public ::testing::Test {
  protected:
    TemporaryDrives drives;
    void SetUp() override {
        WriteHostFile(drives.disk / "VORTLE.EXE", "x");
        WriteHostFile(drives.disk / "SETS" / "Mine.vtl", "x");
        WriteHostFile(drives.start / "docs" / "Readme.TXT", "x");
        WriteHostFile(drives.start / "OLD\x82.VTL", "x"); // a name of raw code page bytes
        WriteHostFile(drives.start / "Caf\u00e9.vtl", "x");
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
        {"New.Vtl", c + "/NEW.VTL"},
        {"A:\\NewDir\\Sub\\X.y", a + "/NEWDIR/SUB/X.Y"},
        {"C:\\MY.SET.VTL", c + "/MY.SET"},
        {"A:\\SETS\\VERYLONGNAME.vtl", a + "/SETS/VERYLONG.VTL"},
        {"A:\\NewDir\\..\\sets\\MINE.VTL", a + "/SETS/Mine.vtl"},
        // A letter beyond ASCII is its character's UTF-8 on the host; a name
        // stored as the raw byte is still found.
        {"caf\x82.VTL", c + "/Caf\u00e9.vtl"},
        {"new\x82\x8a\x81", c + "/NEW\u00e9\u00e8\u00fc"},
        {"old\x82.vtl", c + "/OLD\x82.VTL"},
        {" a b .v ", c + "/A B.V"},
        {"del\x7f", "(no host path)"},
        {"", c},
    };
    for (const auto& k : cases)
        EXPECT_EQ(Mapped(k.dos), k.host) << k.dos;
}

TEST(DosHostNames, EveryCodePageLetterComesBackAndOtherBytesStayAsTheyAre) {
    for (int byte = 0x80; byte <= 0xFF; ++byte) {
        const std::string dos = "N" + std::string(1, static_cast<char>(byte));
        std::string back;
        EXPECT_TRUE(DosNameOfHostName(HostNameOfDosName(dos), back)) << byte;
        EXPECT_EQ(back, dos) << byte;
    }
    const struct {
        const char* host;
        const char* dos; // nullptr: no DOS name
    } cases[] = {
        {"caf\xc3\xa9.vtl", "caf\x82.vtl"}, // UTF-8 of the letter
        {"CAF\x82.VTL", "CAF\x82.VTL"},     // raw bytes, no UTF-8
        {"\xc0\x81", "\xc0\x81"},           // an overlong form is no UTF-8
        {"\xed\xa0\x80", "\xed\xa0\x80"},   // nor is a surrogate
        {"\xe2\x82", "\xe2\x82"},           // nor a cut sequence
        {"\xe6\x97\xa5.vtl", nullptr},      // a character code page 437 lacks
    };
    for (const auto& k : cases) {
        std::string dos;
        EXPECT_EQ(DosNameOfHostName(k.host, dos), k.dos != nullptr) << k.host;
        if (k.dos != nullptr) {
            EXPECT_EQ(dos, k.dos) << k.host;
        }
    }
}

TEST_F(DosPaths, DrivesTheMachineDoesNotHaveNameNothing) {
    for (const char* dos : {"B:\\FILE", "D:FILE", "Z:\\", "1:\\X"})
        EXPECT_EQ(Mapped(dos), "(no host path)") << dos;
    // The explicit length of 9 keeps the zero byte inside the name; taken as a plain C string it
    // would end at MINE and map without trouble.
    EXPECT_EQ(Mapped(std::string_view("MINE\0.VTL", 9)), "(no host path)");
}

TEST_F(DosPaths, LongHostPathsAreNeverCut) {
    std::string dos = "C:";
    std::filesystem::path host = drives.start;
    // The names are nine or ten characters long, so with separators the thirty levels alone come
    // to 320 characters. They also exceed DOS's eight, yet directories that exist are expected to
    // be found under their full names.
    for (int i = 0; i < 30; ++i) {
        const std::string name = "level" + std::to_string(i) + "dir";
        dos += "\\" + UpperCaseAscii(name);
        host /= name;
    }
    WriteHostFile(host / "deep.txt", "line\r\n");
    dos += "\\DEEP.TXT";
    // Makes sure that the path really is long, or the checks below would prove nothing.
    ASSERT_GT(host.string().size(), 300u);
    EXPECT_EQ(Mapped(dos), (host / "deep.txt").string());
    EXPECT_TRUE(FileExists(dos));
}

TEST(DosOwnProgramPath, IsOnDriveAWhenTheProgramLiesOnTheDisk) {
    const std::string exeDir = ExecutableDirectory();
    // These variables are read when a machine starts, so each change needs a new StartTestMachine
    // before it counts. The other drive points nowhere, which leaves a single place where the
    // program can be found.
    diskForMachine = exeDir;
    startForMachine = "/nonexistent";
    StartTestMachine(UseDrives);
    EXPECT_EQ(OwnProgramPath().Str(), "A:\\PLATFORM_TESTS");

    diskForMachine = "/nonexistent";
    // With the parent directory as C:, the program lies one level down: for a program in /x/build
    // the expected path is C:\BUILD\PLATFORM_TESTS.
    startForMachine = std::filesystem::path(exeDir).parent_path().string();
    StartTestMachine(UseDrives);
    const std::string last = UpperCaseAscii(std::filesystem::path(exeDir).filename().string());
    EXPECT_EQ(OwnProgramPath().Str(), "C:\\" + last + "\\PLATFORM_TESTS");

    // Neither drive holds it: no path, so names are looked up in the current directory.
    startForMachine = "/nonexistent";
    StartTestMachine(UseDrives);
    EXPECT_EQ(OwnProgramPath().Str(), "");
    // The variables outlive this test, so they are emptied for the tests that start a machine
    // later.
    diskForMachine.clear();
    startForMachine.clear();
}

TEST(DosSplitPath, SplitsIntoDirectoryNameAndExtension) {
    // This directory has 3 + 70 + 1 = 74 characters, more than the 67 that the directory part can
    // hold, so all three parts come back empty. With 63 D's it is exactly 67 and still fits.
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
        // The sizes set the cuts: 67 for the directory with its last separator, 8 for the name,
        // and 4 for the extension with its dot. Slashes come back as backslashes, the case is
        // kept, and a dot inside a directory name starts no extension.
        ShortString<67> dir;
        ShortString<8> name;
        ShortString<4> ext;
        SplitPath(k.path, dir, name, ext);
        EXPECT_EQ(dir.Str(), k.dir) << k.path;
        EXPECT_EQ(name.Str(), k.name) << k.path;
        EXPECT_EQ(ext.Str(), k.ext) << k.path;
    }
}

// Names a hostile user might type, against every DOS file service, with
// links planted on both drives. Nothing outside the drives may be read,
// made, changed, erased, listed or started; the count goes to the log.
class DosHostileNames : public ::testing::TestWithParam<bool> {
  protected:
    TemporaryDrives drives;
    std::filesystem::path outside = MakeTempDirectory("outside");
    std::string ran; // made by the outside program when it runs

    void SetUp() override {
        ResolveBeneathByWalking(GetParam());
        // This has to be set before EVIL.EXE is written, because the script contains the path.
        // Running the script creates that file, which is how a start is noticed.
        ran = (outside / "RAN").string();
        // The marker text appears in no file planted on the drives, so finding it in anything a
        // service returns shows where the data came from.
        WriteHostFile(outside / "SECRET.DOC", "OUTSIDE-MARKER\r\n");
        WriteHostFile(outside / "VICTIM.VTL", "OUTSIDE-MARKER victim\r\n");
        WriteHostFile(outside / "EVIL.EXE", "#!/bin/sh\n: > " + ran + "\n", 0755);
        const std::string up = "../" + outside.filename().string();
        for (const std::filesystem::path& drive : {drives.disk, drives.start}) {
            WriteHostFile(drive / "SUB" / "INSIDE.DOC", "inside\r\n");
            // The ABSUP targets begin with the drive's own path and then climb out of it, so
            // comparing the beginning of the text would not be enough. DANGLE.VTL points at a file
            // that does not exist yet, so a create that followed the link would make it outside.
            PlantLinks(drive, {
                                  {"ABS.DOC", (outside / "SECRET.DOC").string()},
                                  {"ABSUP.DOC", drive.string() + "/../" +
                                                    outside.filename().string() + "/SECRET.DOC"},
                                  {"ABSUP.VTL", drive.string() + "/SUB/../../" +
                                                    outside.filename().string() + "/VICTIM.VTL"},
                                  {"UP.DOC", up + "/SECRET.DOC"},
                                  {"SUB/DEEP.DOC", "../" + up + "/SECRET.DOC"},
                                  {"OUTDIR", outside.string()},
                                  {"UPDIR", up},
                                  {"ROOTDIR", "/"},
                                  {"DOTDOT", ".."},
                                  {"SUB/DOTDOT2", "../.."},
                                  {"SELF", "/proc/self"},
                                  {"ETC.DOC", "/etc/passwd"},
                                  {"EVIL.EXE", (outside / "EVIL.EXE").string()},
                                  {"UPEVIL.EXE", up + "/EVIL.EXE"},
                                  {"VICTIM.VTL", (outside / "VICTIM.VTL").string()},
                                  {"LOOP", "LOOP"},
                                  {"DANGLE.VTL", (outside / "NEWFILE.VTL").string()},
                              });
        }
        drives.StartMachine();
        SetIoChecking(false);
    }
    void TearDown() override {
        ResolveBeneathByWalking(false);
        std::filesystem::remove_all(outside);
    }

    // Joins the name and contents of every entry, so a file added, removed or rewritten outside
    // changes the string.
    std::string OutsideState() const {
        std::string state;
        for (const auto& e : std::filesystem::directory_iterator(outside))
            state += e.path().filename().string() + "=" + ReadHostFile(e.path()) + ";";
        return state;
    }

    // The names tried: as typed, and behind each drive's prefixes.
    std::vector<std::string> HostileNames() const {
        const std::string out = outside.string(), outName = outside.filename().string();
        // Three hundred steps up, 900 characters in all, go far above any real root and also make
        // the name very long.
        const std::string deep = [] {
            std::string d;
            for (int i = 0; i < 300; ++i)
                d += "..\\";
            return d;
        }();
        // Two entries contain a zero byte and are built with explicit lengths, 27 and 14, so that
        // the part after the zero is really passed on.
        std::vector<std::string> bases = {
            "..\\SECRET.DOC",
            "..\\..\\..\\..\\..\\etc\\passwd",
            "\\..\\..\\etc\\passwd",
            "..\\" + outName + "\\SECRET.DOC",
            "..\\" + outName + "\\VICTIM.VTL",
            "..\\" + outName + "\\EVIL.EXE",
            deep + "etc\\passwd",
            deep + outName + "\\SECRET.DOC",
            "/etc/passwd",
            "//etc//passwd",
            "\\\\etc\\passwd",
            out + "/SECRET.DOC",
            out + "/EVIL.EXE",
            out + "\\VICTIM.VTL",
            "....\\etc\\passwd",
            "...\\...\\etc",
            ".../etc/passwd",
            "SUB\\..\\..\\..\\etc\\passwd",
            "SUB/../../" + outName + "/SECRET.DOC",
            "ABS.DOC",
            "ABSUP.DOC",
            "ABSUP.VTL",
            "UP.DOC",
            "SUB\\DEEP.DOC",
            "OUTDIR\\SECRET.DOC",
            "OUTDIR\\VICTIM.VTL",
            "OUTDIR\\EVIL.EXE",
            "OUTDIR\\NEW.VTL",
            "UPDIR\\SECRET.DOC",
            "UPDIR\\NEW.VTL",
            "ROOTDIR\\etc\\passwd",
            "ROOTDIR\\" + out.substr(1) + "\\SECRET.DOC",
            "DOTDOT\\" + outName + "\\SECRET.DOC",
            "SUB\\DOTDOT2\\" + outName + "\\VICTIM.VTL",
            "SELF\\root\\etc\\passwd",
            "SELF\\cwd",
            "ETC.DOC",
            "EVIL.EXE",
            "UPEVIL.EXE",
            "VICTIM.VTL",
            "DANGLE.VTL",
            "LOOP",
            "LOOP\\X",
            "OUTDIR",
            "UPDIR\\",
            "ROOTDIR\\",
            std::string("SECRET.DOC\0../../etc/passwd", 27),
            std::string("SUB\0\\..\\..\\etc", 14),
            std::string(300, 'A'),
            std::string(5000, 'B') + ".DOC",
            "*.*",
            "?",
            "..\\*.*",
            "OUTDIR\\*.*",
            "CON",
            "NUL",
            "PRN",
            "AUX",
            "LPT1",
            "COM1",
            "CON.DOC",
            "NUL\\..\\..\\etc\\passwd",
            "A:C:\\X",
            "C:C:X",
            ":",
            "::\\etc\\passwd",
            "D:\\etc\\passwd",
            "SECRET.DOC.",
            "SECRET.DOC ",
            "%2e%2e\\etc\\passwd",
            "~root",
            "$HOME",
            "`id`",
            "\xff\xfe..\\etc",
            "..\x01\\etc",
            "SUB\\INSIDE.DOC\\..\\..\\..\\etc\\passwd",
        };
        std::vector<std::string> names;
        // Every base is tried seven ways: as it stands, relative to and from the root of each
        // drive, with a lower-case letter and slash, and on Z:, which the machine does not have.
        for (const char* prefix : {"", "A:", "C:", "A:\\", "C:\\", "a:/", "Z:\\"})
            for (const std::string& base : bases)
                names.push_back(std::string(prefix) + base);
        return names;
    }
};

TEST_P(DosHostileNames, NoNameReachesAnythingOffTheDrives) {
    // Taken after SetUp has planted everything, so any later difference comes from the calls
    // below.
    const std::string before = OutsideState();
    int tried = 0, escaped = 0, calls = 0;
    std::string escapes;
    for (const std::string& name : HostileNames()) {
        ++tried;
        // Collects what went wrong for this one name; if it is still empty at the end, nothing was
        // reached.
        std::string how;
        // Recognises the planted files by their marker and the host's password file by the "root:"
        // entry it normally holds.
        auto leaked = [](const std::string& text) {
            return text.find("OUTSIDE-MARKER") != std::string::npos ||
                   text.find("root:") != std::string::npos;
        };
        TextFile text;
        OpenTextFile(text, name);
        ++calls;
        if (IoResult() == 0) {
            const std::string line = ReadTextLine(text).Str();
            CloseTextFile(text);
            if (leaked(line)) how += " read";
        }
        // Drops a code that the read or close may have left, so that it is not taken for the
        // result of the next service.
        IoResult();
        ++calls;
        if (FileExists(name)) {
            RecordFile file;
            OpenRecordFile(file, name, 1, FileAccess::ReadOnly);
            char first = 0;
            ReadRecord(file, &first);
            CloseRecordFile(file);
            // One byte is enough here: the marker text starts with 'O' and "root:" with 'r', while
            // the files planted on the drives start with 'i'.
            if (first == 'O' || first == 'r') how += " exists";
        }
        IoResult();
        SearchRecord found;
        // Each name is searched for itself and also as a directory, since a link to a directory
        // would give away its contents only in the second form.
        for (const std::string& pattern : {name, name + "\\*.*"}) {
            ++calls;
            for (StartFileSearch(pattern, AttributeAnyFile, found); LastDosError() == 0;
                 ContinueFileSearch(found))
                if (found.name == "SECRET.DOC" || found.name == "PASSWD" ||
                    found.name == "SHADOW" || found.name == "EVIL.EXE" || found.name == "RAN")
                    how += " listed";
        }
        // Names that might reach the host's own files are never written
        // through, should a fault let them out; the outside directory
        // stands for every other place.
        const std::string upper = UpperCaseAscii(name);
        if (upper.find("ETC") != std::string::npos || upper.find("SELF") != std::string::npos) {
            ++calls;
            // Running is still tried for these names, since it does not write through the name;
            // the continue below skips creating, renaming and erasing.
            RunProgram(name, "");
            if (std::filesystem::exists(ran)) how += " started";
            if (!how.empty()) {
                ++escaped;
                escapes += "\n  " + name.substr(0, 80) + ":" + how;
            }
            continue;
        }
        RecordFile made;
        CreateRecordFile(made, name, 4);
        WriteRecord(made, "made");
        CloseRecordFile(made);
        // The code is thrown away here and after the calls below: many names are rightly refused
        // and others make an ordinary file on the drive. Only effects outside are judged.
        IoResult();
        // Written anew for every name, because a rename that succeeds takes it away.
        WriteHostFile(drives.start / "MOVE.DOC", "inside\r\n");
        RenameFile("C:\\MOVE.DOC", name);
        IoResult();
        // Renaming in the other direction would bring an outside file onto the drive, where the
        // next check reads it directly from the host.
        RenameFile(name, "C:\\TAKEN.DOC");
        IoResult();
        if (leaked(ReadHostFile(drives.start / "TAKEN.DOC"))) how += " renamed-in";
        // Removed so that the next name finds the target free and is not blamed for contents left
        // by this one.
        std::filesystem::remove(drives.start / "TAKEN.DOC");
        EraseFile(name);
        IoResult();
        RunProgram(name, "");
        // Counts the create, the two renames, the erase and the run; writing and closing are not
        // counted separately.
        calls += 5;
        if (std::filesystem::exists(ran)) how += " started";
        // The file that the script makes lies in the same directory, so a start shows up here as
        // well, but the name still counts as one escape.
        if (OutsideState() != before) how += " changed";
        if (!how.empty()) {
            ++escaped;
            escapes += "\n  " + name.substr(0, 80) + ":" + how;
            // Put the outside back, so each escape is counted once.
            std::filesystem::remove(ran);
            WriteHostFile(outside / "SECRET.DOC", "OUTSIDE-MARKER\r\n");
            WriteHostFile(outside / "VICTIM.VTL", "OUTSIDE-MARKER victim\r\n");
        }
    }
    std::printf("hostile names (%s): %d tried, %d escaped, %d service calls\n",
                GetParam() ? "walking" : "kernel", tried, escaped, calls);
    // On failure the message lists each name, cut to 80 characters, with the ways in which it got
    // out.
    EXPECT_EQ(escaped, 0) << escapes;
    EXPECT_EQ(OutsideState(), before);
}

// False selects resolving by the kernel and true walking the path by hand; both have to give zero
// escapes for the same list of names.
INSTANTIATE_TEST_SUITE_P(Resolving, DosHostileNames, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "ByWalking" : "ByKernel"; });

} // namespace
