#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "platform/testing/drives.h"
#include "platform/dos/dos.h"

using namespace testdrives;

namespace {

class DosFiles : public ::testing::Test {
  protected:
    TemporaryDrives drives;
    void SetUp() override {
        drives.StartMachine();
        SetIoChecking(false);
    }
};

TEST_F(DosFiles, AFailedOpenLeavesItsDosCodeForIoResultOnce) {
    WriteHostFile(drives.disk / "TEXT.DOC", "x");
    const struct {
        const char* name;
        uint16_t code;
    } cases[] = {
        {"MISSING.DOC", 2},
        {"A:\\MISSING.DOC", 2},
        {"A:\\NODIR\\TEXT.DOC", 3},
        {"A:\\TEXT.DOC\\TEXT.DOC", 3},
        {"Q:\\TEXT.DOC", 3},
        {"", 2},
        {"A:\\", 5}, // a directory is no file
    };
    for (const auto& k : cases) {
        TextFile file;
        OpenTextFile(file, k.name);
        EXPECT_EQ(file.stream, nullptr) << k.name;
        EXPECT_EQ(IoResult(), k.code) << k.name;
        EXPECT_EQ(IoResult(), 0) << k.name << ": reading IoResult clears it";
    }
}

TEST_F(DosFiles, TheFirstErrorIsKeptUntilItIsRead) {
    TextFile file;
    OpenTextFile(file, "MISSING.DOC");
    CloseTextFile(file); // not open: 103, but the 2 came first
    EXPECT_EQ(IoResult(), 2);
    CloseTextFile(file);
    EXPECT_EQ(IoResult(), 103);
}

TEST_F(DosFiles, TextLinesEndAtCrLfOrLfAndLongLinesAreCut) {
    const std::string longLine(300, 'L');
    WriteHostFile(drives.start / "DOC.TXT",
                  "one\r\ntwo\nthree\r\n\r\n" + longLine + "\r\nafter\r\nlast");
    TextFile file;
    OpenTextFile(file, "doc.txt");
    ASSERT_EQ(IoResult(), 0);
    for (std::string expected : {"one", "two", "three", ""}) {
        EXPECT_FALSE(TextFileEnded(file));
        EXPECT_EQ(ReadTextLine(file).Str(), expected);
    }
    EXPECT_EQ(ReadTextLine(file).Str(), longLine.substr(0, 255));
    EXPECT_EQ(ReadTextLine(file).Str(), "after");
    EXPECT_EQ(ReadTextLine(file).Str(), "last");
    EXPECT_TRUE(TextFileEnded(file));
    CloseTextFile(file);
    EXPECT_EQ(IoResult(), 0);
}

TEST_F(DosFiles, AnEmptyTextFileGivesOneEmptyLineAndCtrlZEndsAFile) {
    WriteHostFile(drives.start / "EMPTY.DOC", "");
    WriteHostFile(drives.start / "MARKED.DOC", "text\r\n\x1a garbage\r\n");
    TextFile file;
    OpenTextFile(file, "EMPTY.DOC");
    EXPECT_TRUE(TextFileEnded(file));
    EXPECT_EQ(ReadTextLine(file).Str(), "");
    CloseTextFile(file);
    OpenTextFile(file, "MARKED.DOC");
    EXPECT_EQ(ReadTextLine(file).Str(), "text");
    EXPECT_TRUE(TextFileEnded(file));
    CloseTextFile(file);
    EXPECT_EQ(IoResult(), 0);
}

TEST_F(DosFiles, ReadingAFileThatWasNeverOpenedIsError103) {
    TextFile text;
    EXPECT_EQ(ReadTextLine(text).Str(), "");
    EXPECT_EQ(IoResult(), 103);
    RecordFile records;
    char record[8];
    ReadRecord(records, record);
    EXPECT_EQ(IoResult(), 103);
}

TEST_F(DosFiles, AShortRecordIsDiskReadError100) {
    WriteHostFile(drives.start / "SHORT.VTL", std::string(60, 's'));
    WriteHostFile(drives.start / "EXACT.VTL", std::string(61, 'e'));
    WriteHostFile(drives.start / "LONG.VTL", std::string(61, 'l') + "rest");
    const struct {
        const char* name;
        uint16_t code;
        char first;
    } cases[] = {{"SHORT.VTL", 100, 's'}, {"EXACT.VTL", 0, 'e'}, {"LONG.VTL", 0, 'l'}};
    for (const auto& k : cases) {
        RecordFile file;
        OpenRecordFile(file, k.name, 61, FileAccess::ReadOnly);
        char record[61] = {};
        ReadRecord(file, record);
        CloseRecordFile(file);
        EXPECT_EQ(IoResult(), k.code) << k.name;
        EXPECT_EQ(record[0], k.first) << k.name;
        EXPECT_EQ(record[60], k.code ? '\0' : k.first) << k.name;
    }
}

TEST_F(DosFiles, AReadOnlyFileOpensForReadingOnlyAndDoesNotExist) {
    WriteHostFile(drives.disk / "LOCKED.DOC", "locked", 0444);
    WriteHostFile(drives.disk / "OPEN.DOC", "open");
    RecordFile file;
    OpenRecordFile(file, "A:\\LOCKED.DOC", 128);
    EXPECT_EQ(IoResult(), 5);
    OpenRecordFile(file, "A:\\LOCKED.DOC", 1, FileAccess::ReadOnly);
    EXPECT_EQ(IoResult(), 0);
    CloseRecordFile(file);

    EXPECT_FALSE(FileExists("A:\\LOCKED.DOC"));
    EXPECT_TRUE(FileExists("A:\\open.doc"));
    EXPECT_FALSE(FileExists("A:\\MISSING.DOC"));
    EXPECT_FALSE(FileExists(""));
    EXPECT_FALSE(FileExists("A:\\"));
}

// A disk installed where the user may only read: files of another owner,
// mode 0644. Run as root the check happens in a child that has become an
// unprivileged user, since root may write anything.
TEST_F(DosFiles, AFileTheUserMayOnlyReadExistsWhenOthersMayWriteIt) {
    WriteHostFile(drives.disk / "VORTLE.EXE", "program", 0644);
    WriteHostFile(drives.disk / "LOCKED.DOC", "locked", 0444);
    chmod(drives.disk.c_str(), 0755);
    const passwd* nobody = getpwnam("nobody");
    if (getuid() == 0 && nobody == nullptr) GTEST_SKIP() << "no unprivileged user to test as";
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (getuid() == 0 && (setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0))
            _exit(10);
        if (getuid() == 0) _exit(11);
        if (access((drives.disk / "VORTLE.EXE").c_str(), W_OK) == 0) _exit(12); // not a real test
        int result = 0;
        if (!FileExists("A:\\VORTLE.EXE")) result |= 1;
        if (FileExists("A:\\LOCKED.DOC")) result |= 2;
        _exit(result);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0)
        << "1: a readable file counted as missing, 2: a read-only file counted as there, "
           "10-12: could not test as an unprivileged user";
}

TEST_F(DosFiles, FileExistsNeitherEndsTheProgramNorDisturbsAPendingError) {
    SetIoChecking(true);
    EXPECT_FALSE(FileExists("MISSING.DOC")); // no run-time error
    EXPECT_TRUE(IoChecking());
    SetIoChecking(false);
    TextFile file;
    OpenTextFile(file, "MISSING.DOC");
    WriteHostFile(drives.start / "THERE.DOC", "x");
    EXPECT_TRUE(FileExists("THERE.DOC"));
    EXPECT_EQ(IoResult(), 2);
}

TEST_F(DosFiles, ACreatedFileIsNamedAsTypedAndAnExistingOneInAnotherCaseIsReplaced) {
    WriteHostFile(drives.start / "OLD.VTL", "old contents");
    RecordFile file;
    CreateRecordFile(file, "Mine.Vtl", 4);
    WriteRecord(file, "abcd");
    // Written through at once, before the close.
    EXPECT_EQ(ReadHostFile(drives.start / "Mine.Vtl"), "abcd");
    CloseRecordFile(file);
    CreateRecordFile(file, "old.vtl", 2);
    WriteRecord(file, "new");
    CloseRecordFile(file);
    EXPECT_EQ(IoResult(), 0);
    EXPECT_EQ(ReadHostFile(drives.start / "OLD.VTL"), "ne");
    EXPECT_FALSE(std::filesystem::exists(drives.start / "old.vtl"));

    CreateRecordFile(file, "NODIR\\NEW.VTL", 4);
    EXPECT_EQ(IoResult(), 3);
}

TEST_F(DosFiles, ACreatedNameIsCutToEightAndThreeAsDosMadeIt) {
    const struct {
        const char* typed;
        const char* made;
    } cases[] = {
        {"VERYLONGNAME.VTL", "VERYLONG.VTL"},
        {"Mine.Text", "Mine.Tex"},
        {"C:NINECHARS", "NINECHAR"},
        {"A:\\LONGERNAME.VTL", "LONGERNA.VTL"},
    };
    std::filesystem::create_directories(drives.start);
    for (const auto& c : cases) {
        RecordFile file;
        CreateRecordFile(file, c.typed, 1);
        WriteRecord(file, "x");
        CloseRecordFile(file);
        EXPECT_EQ(IoResult(), 0) << c.typed;
        const auto& drive = std::string(c.typed).rfind("A:", 0) == 0 ? drives.disk : drives.start;
        EXPECT_TRUE(std::filesystem::exists(drive / c.made)) << c.typed;
        EXPECT_TRUE(FileExists(c.made[0] == 'L' ? "A:\\LONGERNA.VTL" : c.made)) << c.typed;
    }
    EXPECT_FALSE(std::filesystem::exists(drives.start / "VERYLONGNAME.VTL"));
}

TEST_F(DosFiles, ANewMachineStartsWithNoErrorPendingAndCheckingOn) {
    RecordFile missing;
    OpenRecordFile(missing, "MISSING.DOC", 1); // its error is never read on this machine
    SearchRecord search;
    StartFileSearch("NODIR\\*.*", AttributeAnyFile, search);
    drives.StartMachine();
    EXPECT_EQ(IoResult(), 0);
    EXPECT_EQ(LastDosError(), 0);
    EXPECT_EQ(ChildExitCode(), 0);
    EXPECT_TRUE(IoChecking());
}

TEST_F(DosFiles, RecordsReadBackWhatWasWrittenInOneOpening) {
    RecordFile file;
    CreateRecordFile(file, "DATA.BIN", 3);
    WriteRecord(file, "one");
    WriteRecord(file, "two");
    CloseRecordFile(file);
    OpenRecordFile(file, "DATA.BIN", 3);
    char record[3];
    ReadRecord(file, record);
    EXPECT_EQ(std::string(record, 3), "one");
    WriteRecord(file, "TWO"); // over the second record
    CloseRecordFile(file);
    EXPECT_EQ(IoResult(), 0);
    EXPECT_EQ(ReadHostFile(drives.start / "DATA.BIN"), "oneTWO");
}

TEST(DosFileErrors, AFullDiskIsWriteError101AtTheWrite) {
    diskForMachine = "/dev";
    StartTestMachine(UseDrives);
    SetIoChecking(false);
    RecordFile file;
    OpenRecordFile(file, "A:\\FULL", 16);
    ASSERT_EQ(IoResult(), 0);
    const char record[16] = {};
    WriteRecord(file, record);
    EXPECT_EQ(IoResult(), 101);
    CloseRecordFile(file);
    IoResult();
    diskForMachine.clear();
}

TEST(DosFileErrors, WithCheckingOnAnErrorEndsTheProgramWithARunTimeError) {
    StartTestMachine();
    ASSERT_TRUE(IoChecking());
    TextFile file;
    int code = -1;
    try {
        OpenTextFile(file, "Q:\\NOWHERE.DOC");
    } catch (const ProgramEnded& ended) {
        code = ended.code;
    }
    EXPECT_EQ(code, 3);
    EXPECT_NE(ScreenDump().find("Runtime error 3."), std::string::npos) << ScreenDump();
}

} // namespace
