/*
 * Checks the DOS file services against real host directories: a test prepares files on the host,
 * calls the services by DOS names, then looks at the returned codes and at what the host now
 * holds. An error waits in one shared slot until IoResult reads and clears it, so the tests read
 * it after each step whose outcome matters. Several tests fork or start a thread to show what
 * another program sees while a file is being made. Others plant links, pipes and devices to show
 * that a name cannot reach beyond its drive or make a call wait.
 */
#include <gtest/gtest.h>

#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/dos/inner/beneath.h"
#include "platform/dos/inner/dospath.h"
#include "testkit/drives.h"

using namespace testdrives;

namespace {

class DosFiles : public ::testing::Test {
  protected:
    TemporaryDrives drives;
    void SetUp() override {
        drives.StartMachine();
        // Must follow StartMachine, since a new machine starts with checking on. With it on, the
        // first expected error would end the program instead of waiting for IoResult.
        SetIoChecking(false);
    }
};

TEST_F(DosFiles, AFailedOpenLeavesItsDosCodeForIoResultOnce) {
    WriteHostFile(drives.disk / "TEXT.DOC", "x");
    // 2 is file not found, 3 path not found and 5 access denied. It is 3 whenever a part before
    // the last name fails: a missing directory, a file used as a directory, or a drive that does
    // not exist.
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
    // The slot is empty again after the read, so this time the 103 is stored.
    CloseTextFile(file);
    EXPECT_EQ(IoResult(), 103);
}

TEST_F(DosFiles, TextLinesEndAtCrLfOrLfAndLongLinesAreCut) {
    const std::string longLine(300, 'L');
    WriteHostFile(drives.start / "DOC.TXT",
                  "one\r\ntwo\nthree\r\n\r\n" + longLine + "\r\nafter\r\nlast");
    TextFile file;
    // The host's file is DOC.TXT: names are matched without regard to case.
    OpenTextFile(file, "doc.txt");
    ASSERT_EQ(IoResult(), 0);
    for (std::string expected : {"one", "two", "three", ""}) {
        EXPECT_FALSE(TextFileEnded(file));
        // The empty fourth line comes from the two CR LF pairs in a row, which must not be taken
        // as one line end.
        EXPECT_EQ(ReadTextLine(file).Str(), expected);
    }
    // Of the 300 letters 255 are returned and the other 45 are skipped, so the next read gives
    // "after" and not the rest of this line.
    EXPECT_EQ(ReadTextLine(file).Str(), longLine.substr(0, 255));
    EXPECT_EQ(ReadTextLine(file).Str(), "after");
    EXPECT_EQ(ReadTextLine(file).Str(), "last");
    // "last" has no line end of its own and is still returned in full before the file counts as
    // ended.
    EXPECT_TRUE(TextFileEnded(file));
    CloseTextFile(file);
    EXPECT_EQ(IoResult(), 0);
}

// Every line is read once, front to back, whatever its length: a line cut
// at 255 goes on after its own end and never before it.
TEST_F(DosFiles, LinesAroundTheLongestALineHoldsAreReadOnceInOrder) {
    const std::string x255(255, 'x');
    // Lengths just below, at and above 255, each with the line ends that may follow. In the row of
    // 256 the y is dropped together with the CR LF; in the row with a lone CR that CR must be
    // taken as the line's end, or an empty line would appear.
    const struct {
        const char* name;
        std::string body;               // between a first line and the lines after it
        std::vector<std::string> lines; // what is read of the body
        bool endsFile;                  // nothing after the body is read
    } cases[] = {
        {"254", std::string(254, 'x') + "\r\n", {std::string(254, 'x')}, false},
        {"255 then CR LF", x255 + "\r\n", {x255}, false},
        {"255 then LF", x255 + "\n", {x255}, false},
        {"255 then CR", x255 + "\r", {x255}, false},
        {"256", x255 + "y\r\n", {x255}, false},
        {"300", x255 + std::string(45, 'y') + "\r\n", {x255}, false},
        {"two of 255 in a row", x255 + "\r\n" + x255 + "\r\n", {x255, x255}, false},
        {"255 at the file's end", x255, {x255}, true},
        {"300 at the file's end", x255 + std::string(45, 'y'), {x255}, true},
        {"255 then Ctrl+Z", x255 + "\x1a", {x255}, true},
        {"300 then Ctrl+Z", x255 + std::string(45, 'y') + "\x1a", {x255}, true},
    };
    std::string after;
    std::vector<std::string> afterLines;
    // More lines after than one buffer of the host's holds.
    for (int i = 1; i <= 1000; ++i) {
        afterLines.push_back("after " + std::to_string(i));
        after += afterLines.back() + "\r\n";
    }
    for (const auto& c : cases) {
        // A Ctrl+Z ends the file with lines after it; the others end it themselves.
        const bool marked = c.body.back() == '\x1a';
        // A body that ends the file is written last. One marked with Ctrl+Z still gets the
        // thousand lines after it, to show that they are not read.
        WriteHostFile(drives.start / "LINES.DOC",
                      "first\r\n" + c.body + (c.endsFile && !marked ? "" : after));
        std::vector<std::string> expected = {"first"};
        expected.insert(expected.end(), c.lines.begin(), c.lines.end());
        if (!c.endsFile) expected.insert(expected.end(), afterLines.begin(), afterLines.end());
        TextFile file;
        OpenTextFile(file, "LINES.DOC");
        ASSERT_EQ(IoResult(), 0) << c.name;
        std::vector<std::string> read;
        // Bounded: a reader that goes back would go on for ever.
        while (!TextFileEnded(file) && read.size() < 2 * expected.size())
            read.push_back(ReadTextLine(file).Str());
        // Long lines by their length, so a failure reads at a glance.
        for (auto* lines : {&read, &expected})
            for (std::string& line : *lines)
                if (line.size() > 16)
                    line = line.substr(0, 1) + " x " + std::to_string(line.size());
        CloseTextFile(file);
        EXPECT_EQ(IoResult(), 0) << c.name;
        // Compares the whole sequence, so a line repeated, lost or out of order fails as well as a
        // wrong one.
        EXPECT_EQ(read, expected) << c.name;
    }
}

TEST_F(DosFiles, AnEmptyTextFileGivesOneEmptyLineAndCtrlZEndsAFile) {
    WriteHostFile(drives.start / "EMPTY.DOC", "");
    WriteHostFile(drives.start / "MARKED.DOC", "text\r\n\x1a garbage\r\n");
    TextFile file;
    OpenTextFile(file, "EMPTY.DOC");
    // An empty file has ended before anything is read. Reading it anyway gives an empty line and
    // no error, as the IoResult at the end confirms.
    EXPECT_TRUE(TextFileEnded(file));
    EXPECT_EQ(ReadTextLine(file).Str(), "");
    CloseTextFile(file);
    OpenTextFile(file, "MARKED.DOC");
    EXPECT_EQ(ReadTextLine(file).Str(), "text");
    // The Ctrl+Z (1A) counts as the end although more bytes follow it in the file.
    EXPECT_TRUE(TextFileEnded(file));
    CloseTextFile(file);
    EXPECT_EQ(IoResult(), 0);
}

TEST_F(DosFiles, ReadingAFileThatWasNeverOpenedIsError103) {
    TextFile text;
    EXPECT_EQ(ReadTextLine(text).Str(), "");
    // Reading the code here also clears it; otherwise the check after ReadRecord could be met by
    // this first 103.
    EXPECT_EQ(IoResult(), 103);
    RecordFile records;
    char record[8];
    ReadRecord(records, record);
    EXPECT_EQ(IoResult(), 103);
}

// One record of 61 bytes is read from files of 60, 61 and 65 bytes. Bytes past the record are no
// error; one byte too few is.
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
        // Zeroed first, so that a byte the read did not deliver can be told from one it did.
        char record[61] = {};
        ReadRecord(file, record);
        CloseRecordFile(file);
        EXPECT_EQ(IoResult(), k.code) << k.name;
        EXPECT_EQ(record[0], k.first) << k.name;
        // The short file's 60 bytes are delivered in spite of error 100, and the last byte of the
        // record keeps its zero.
        EXPECT_EQ(record[60], k.code ? '\0' : k.first) << k.name;
    }
}

TEST_F(DosFiles, AReadOnlyFileOpensForReadingOnlyAndDoesNotExist) {
    WriteHostFile(drives.disk / "LOCKED.DOC", "locked", 0444);
    WriteHostFile(drives.disk / "OPEN.DOC", "open");
    RecordFile file;
    // Without an access given the file is opened for writing as well, which a read-only file
    // refuses with 5.
    OpenRecordFile(file, "A:\\LOCKED.DOC", 128);
    EXPECT_EQ(IoResult(), 5);
    OpenRecordFile(file, "A:\\LOCKED.DOC", 1, FileAccess::ReadOnly);
    EXPECT_EQ(IoResult(), 0);
    CloseRecordFile(file);

    // A read-only file is reported as not there, although the line above just opened it for
    // reading.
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
    // Lets the other user enter and list the directory but not write in it, which the refused save
    // below depends on.
    chmod(drives.disk.c_str(), 0755);
    const passwd* nobody = getpwnam("nobody");
    if (getuid() == 0 && nobody == nullptr) GTEST_SKIP() << "no unprivileged user to test as";
    // Giving up root cannot be undone, so it happens in a child and the test process keeps its
    // rights.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group goes first: once the user has changed, the process may no longer change its
        // group.
        if (getuid() == 0 && (setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0))
            _exit(100);
        if (getuid() == 0) _exit(101);
        // If this user could write the file after all, the checks below would prove nothing.
        if (access((drives.disk / "VORTLE.EXE").c_str(), W_OK) == 0) _exit(102); // not a real test
        // One bit for each failed check, handed back as the exit status, because an EXPECT failing
        // in the child would not be counted by the parent. A result of 5 means that checks 1 and 4
        // both failed.
        int result = 0;
        if (!FileExists("A:\\VORTLE.EXE")) result |= 1;
        if (FileExists("A:\\LOCKED.DOC")) result |= 2;
        // The disk lists and reads as ever; a save there is refused, not lost.
        SearchRecord found;
        StartFileSearch("A:\\*.EXE", AttributeAnyFile, found);
        if (LastDosError() != 0 || found.name.Str() != "VORTLE.EXE") result |= 4;
        RecordFile created;
        CreateRecordFile(created, "A:\\MINE.VTL", 61);
        // The save must fail with 5 and also leave no file behind under its name.
        if (IoResult() != 5 || access((drives.disk / "MINE.VTL").c_str(), F_OK) == 0) result |= 8;
        // Ends the child at once, without running the fixture's destructors or going on with the
        // parent's tests.
        _exit(result);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The exit status means something only when the child ended by itself and not by a signal.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0)
        << "1: a readable file counted as missing, 2: a read-only file counted as there, "
           "4: the disk not listed, 8: a save on the disk not refused as access denied, "
           "100-102: could not test as an unprivileged user";
}

TEST_F(DosFiles, FileExistsNeitherEndsTheProgramNorDisturbsAPendingError) {
    SetIoChecking(true);
    EXPECT_FALSE(FileExists("MISSING.DOC")); // no run-time error
    // The question is asked without checking, and the caller's setting is in force again
    // afterwards.
    EXPECT_TRUE(IoChecking());
    SetIoChecking(false);
    TextFile file;
    OpenTextFile(file, "MISSING.DOC");
    WriteHostFile(drives.start / "THERE.DOC", "x");
    EXPECT_TRUE(FileExists("THERE.DOC"));
    // The 2 is from the failed open; a successful FileExists in between neither cleared nor
    // replaced it.
    EXPECT_EQ(IoResult(), 2);
}

TEST_F(DosFiles, UncheckedIoReportsItsOwnFailuresAndKeepsTheOnesBeforeIt) {
    SetIoChecking(true);
    {
        // Switches checking off for its scope and gives back the earlier setting at the end,
        // whichever it was: on in this block, off in the next.
        UncheckedIo io;
        EXPECT_FALSE(IoChecking());
        TextFile file;
        OpenTextFile(file, "MISSING.DOC"); // no run-time error
        // Failed takes the code out of the slot and remembers it, so it can be asked again while
        // IoResult finds 0.
        EXPECT_TRUE(io.Failed());
        EXPECT_TRUE(io.Failed()) << "a failure stays failed once read";
        EXPECT_EQ(IoResult(), 0) << "Failed read the code";
    }
    EXPECT_TRUE(IoChecking());

    // A code nobody read before the scope is no failure of it, and waits
    // for IoResult again once the scope is over.
    SetIoChecking(false);
    TextFile file;
    // Leaves a 2 pending on purpose, for the scope below to set aside and give back.
    OpenTextFile(file, "MISSING.DOC");
    {
        UncheckedIo io;
        WriteHostFile(drives.start / "THERE.DOC", "x");
        OpenTextFile(file, "THERE.DOC");
        // The open succeeded; the older 2 must not be counted as this scope's failure.
        EXPECT_FALSE(io.Failed());
        CloseTextFile(file);
        CloseTextFile(file); // 103, after the code set aside
    }
    EXPECT_FALSE(IoChecking());
    // The 2 came before the scope and so wins over the 103 from the second close, which is
    // dropped: the next read gives 0.
    EXPECT_EQ(IoResult(), 2);
    EXPECT_EQ(IoResult(), 0);
}

TEST_F(DosFiles, ACreatedFileIsNamedAsDosMadeItAndAnExistingOneInAnotherCaseIsReplaced) {
    WriteHostFile(drives.start / "OLD.VTL", "old contents");
    WriteHostFile(drives.start / "mine.vtl", "the user's own, in lower case");
    RecordFile file;
    CreateRecordFile(file, "New.Vtl", 4);
    WriteRecord(file, "abcd");
    CloseRecordFile(file);
    // A new file gets its name in capitals, however it was typed.
    EXPECT_EQ(ReadHostFile(drives.start / "NEW.VTL"), "abcd");
    EXPECT_FALSE(std::filesystem::exists(drives.start / "New.Vtl"));
    CreateRecordFile(file, "old.vtl", 2);
    // The record size is 2, so only "ne" is written; the old twelve bytes being gone shows that
    // the file was replaced and not written over in place.
    WriteRecord(file, "new");
    CloseRecordFile(file);
    EXPECT_EQ(IoResult(), 0);
    EXPECT_EQ(ReadHostFile(drives.start / "OLD.VTL"), "ne");
    EXPECT_FALSE(std::filesystem::exists(drives.start / "old.vtl"));
    CreateRecordFile(file, "MINE.VTL", 2);
    WriteRecord(file, "me");
    CloseRecordFile(file);
    // An existing file keeps the host name it had, here in lower case, and no second one in
    // capitals appears beside it.
    EXPECT_EQ(ReadHostFile(drives.start / "mine.vtl"), "me");
    EXPECT_FALSE(std::filesystem::exists(drives.start / "MINE.VTL"));

    CreateRecordFile(file, "NODIR\\NEW.VTL", 4);
    EXPECT_EQ(IoResult(), 3);
}

TEST_F(DosFiles, ACreatedNameIsCutToEightAndThreeAsDosMadeIt) {
    // The name is cut to eight characters and the extension to three. The extension ends at a
    // second dot, so MY.SET.VTL becomes MY.SET and a.b.c becomes A.B.
    const struct {
        const char* typed;
        const char* made;
    } cases[] = {
        {"VERYLONGNAME.VTL", "VERYLONG.VTL"},
        {"Mine.Text", "MINE.TEX"},
        {"C:NINECHARS", "NINECHAR"},
        {"A:\\LONGERNAME.VTL", "LONGERNA.VTL"},
        {"MY.SET.VTL", "MY.SET"},
        {"a.b.c", "A.B"},
    };
    std::filesystem::create_directories(drives.start);
    for (const auto& c : cases) {
        RecordFile file;
        CreateRecordFile(file, c.typed, 1);
        WriteRecord(file, "x");
        CloseRecordFile(file);
        EXPECT_EQ(IoResult(), 0) << c.typed;
        // Tests whether the typed name begins with A:; such files are made on the disk, the others
        // in the start directory.
        const auto& drive = std::string(c.typed).rfind("A:", 0) == 0 ? drives.disk : drives.start;
        EXPECT_TRUE(std::filesystem::exists(drive / c.made)) << c.typed;
        // Every service finds the file by the name typed, as DOS cut it.
        EXPECT_TRUE(FileExists(c.typed)) << c.typed;
    }
    EXPECT_FALSE(std::filesystem::exists(drives.start / "VERYLONGNAME.VTL"));
    // Exactly the made names, and no file being made is left behind.
    std::size_t files = 0;
    for (const auto& e : std::filesystem::directory_iterator(drives.start)) {
        (void)e;
        ++files;
    }
    // Six names were made and one of them is on A:, which leaves five here.
    EXPECT_EQ(files, 5u);
}

TEST_F(DosFiles, ANewMachineStartsWithNoErrorPendingAndCheckingOn) {
    RecordFile missing;
    OpenRecordFile(missing, "MISSING.DOC", 1); // its error is never read on this machine
    SearchRecord search;
    // Leaves an error in the DOS slot as well, which is separate from the one IoResult reads.
    StartFileSearch("NODIR\\*.*", AttributeAnyFile, search);
    drives.StartMachine();
    EXPECT_EQ(IoResult(), 0);
    EXPECT_EQ(LastDosError(), 0);
    EXPECT_EQ(ChildExitCode(), 0);
    // SetUp had switched checking off, so finding it on shows that the new machine reset it.
    EXPECT_TRUE(IoChecking());
}

TEST_F(DosFiles, RecordsReadBackWhatWasWrittenInOneOpening) {
    RecordFile file;
    CreateRecordFile(file, "DATA.BIN", 3);
    // Three bytes by the record size; the string's closing zero is not written.
    WriteRecord(file, "one");
    WriteRecord(file, "two");
    CloseRecordFile(file);
    // Opening an existing file keeps its contents, with the place at the first record.
    OpenRecordFile(file, "DATA.BIN", 3);
    char record[3];
    ReadRecord(file, record);
    EXPECT_EQ(std::string(record, 3), "one");
    // Reading and writing share one place in the file: after the first read it stands at byte 3,
    // so bytes 3 to 5 are replaced.
    WriteRecord(file, "TWO"); // over the second record
    CloseRecordFile(file);
    EXPECT_EQ(IoResult(), 0);
    EXPECT_EQ(ReadHostFile(drives.start / "DATA.BIN"), "oneTWO");
}

// Every file service, once with the kernel resolving beneath a drive and
// once walking the path by hand as on a kernel without that.
class DosDriveLinks : public ::testing::TestWithParam<bool> {
  protected:
    TemporaryDrives drives;
    std::filesystem::path outside = MakeTempDirectory("outside");
    // A check that merely compared the beginning of path names would take this directory for a
    // part of the drive.
    std::filesystem::path beside = drives.start.string() + "-next";
    void SetUp() override {
        // The parameter chooses the way paths are resolved. Both ways must give the same results,
        // so the tests do not ask which is in use.
        ResolveBeneathByWalking(GetParam());
        drives.StartMachine();
        SetIoChecking(false);
        WriteHostFile(outside / "SECRET.DOC", "outside the drive\r\n");
        // A directory whose name begins with the drive's whole name.
        WriteHostFile(beside / "SECRET.DOC", "outside the drive\r\n");
        WriteHostFile(drives.start / "SUB" / "REAL.DOC", "inside\r\n");
        // A relative path that climbs out of the drive. The link inside SUB needs one more step
        // up, because a link is followed from the directory it stands in.
        const std::string up = "../" + outside.filename().string();
        // Each pair is a link and its target. The first five stay on the drive, one of them by an
        // absolute path; the others leave it, except LOOP.DOC, which leads to itself.
        PlantLinks(drives.start, {
                                     {"IN.DOC", "SUB/REAL.DOC"},
                                     {"CHAIN.DOC", "IN.DOC"},
                                     {"ROUND.DOC", "SUB/../SUB/./REAL.DOC"},
                                     {"SUBLINK", "SUB"},
                                     {"ABSIN.DOC", (drives.start / "SUB" / "REAL.DOC").string()},
                                     {"NEXT.DOC", beside.string() + "/SECRET.DOC"},
                                     {"ABS.DOC", (outside / "SECRET.DOC").string()},
                                     {"UP.DOC", up + "/SECRET.DOC"},
                                     {"SUB/DEEP.DOC", "../" + up + "/SECRET.DOC"},
                                     {"OUTDIR", outside.string()},
                                     {"UPDIR", up},
                                     {"ETC.DOC", "/etc/passwd"},
                                     {"LOOP.DOC", "LOOP.DOC"},
                                     {"PROC.DOC", "/proc/self/root/etc/passwd"},
                                 });
    }
    void TearDown() override {
        // The choice is global and would otherwise reach the tests that run after this one.
        ResolveBeneathByWalking(false);
        std::filesystem::remove_all(outside);
        std::filesystem::remove_all(beside);
    }
    // What a DOS program reads of a file: its first line, or the DOS code.
    std::string Read(const char* name) {
        TextFile file;
        OpenTextFile(file, name);
        // Taking the code also clears it, so one name's failure is not reported for the next.
        if (const uint16_t code = IoResult()) return "error " + std::to_string(code);
        const std::string line = ReadTextLine(file).Str();
        CloseTextFile(file);
        return line;
    }
};

TEST_P(DosDriveLinks, ALinkOnTheDriveWorksAndOneLeadingOffItIsAFileThatIsNotThere) {
    // A last name that leads off the drive is a missing file, 2. A directory on the way that does
    // so is a missing path, 3, and so is a link that never arrives.
    const struct {
        const char* name;
        const char* read;
    } cases[] = {
        {"IN.DOC", "inside"},
        {"CHAIN.DOC", "inside"},
        {"ROUND.DOC", "inside"},
        {"SUBLINK\\REAL.DOC", "inside"},
        {"ABSIN.DOC", "inside"},
        {"NEXT.DOC", "error 2"},
        {"ABS.DOC", "error 2"},
        {"UP.DOC", "error 2"},
        {"SUB\\DEEP.DOC", "error 2"},
        {"OUTDIR\\SECRET.DOC", "error 3"},
        {"UPDIR\\SECRET.DOC", "error 3"},
        {"ETC.DOC", "error 2"},
        {"PROC.DOC", "error 2"},
        {"LOOP.DOC", "error 3"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Read(c.name), c.read) << c.name;
        EXPECT_EQ(FileExists(c.name), c.read == std::string("inside")) << c.name;
    }
    // A listing shows what the drive holds: links as what they lead to.
    SearchRecord found;
    std::vector<std::string> names;
    // The search reports its end through LastDosError, so the loop stops at the first code other
    // than 0.
    for (StartFileSearch("*.*", AttributeAnyFile, found); LastDosError() == 0;
         ContinueFileSearch(found))
        names.push_back(found.name.Str());
    // Links off the drive and the loop are left out, in agreement with FileExists, and SUBLINK is
    // listed like the directory it leads to. The names are expected in alphabetical order.
    EXPECT_EQ(names, (std::vector<std::string>{"ABSIN.DOC", "CHAIN.DOC", "IN.DOC", "ROUND.DOC",
                                               "SUB", "SUBLINK"}));
    StartFileSearch("OUTDIR\\*.*", AttributeAnyFile, found);
    EXPECT_EQ(LastDosError(), DosPathNotFound);
}

TEST_P(DosDriveLinks, NothingOffTheDriveIsMadeErasedOrRenamed) {
    RecordFile file;
    for (const char* name : {"OUTDIR\\NEW.DOC", "UPDIR\\NEW.DOC"}) {
        CreateRecordFile(file, name, 1);
        EXPECT_EQ(IoResult(), DosPathNotFound) << name;
    }
    // Each name is tried as the file to erase, as the source of a rename and, under OUTDIR, within
    // its target. The code is read after each try so that the next starts clear.
    for (const char* name : {"ABS.DOC", "UP.DOC", "OUTDIR\\SECRET.DOC", "SUB\\DEEP.DOC"}) {
        EraseFile(name);
        EXPECT_NE(IoResult(), 0) << name;
        RenameFile(name, "TAKEN.DOC");
        EXPECT_NE(IoResult(), 0) << name;
        RenameFile("SUB\\REAL.DOC", std::string("OUTDIR\\") + name);
        EXPECT_NE(IoResult(), 0) << name;
    }
    // Made over a link that leads off the drive, a file takes the link's
    // place and what it pointed at stays.
    CreateRecordFile(file, "ABS.DOC", 3);
    WriteRecord(file, "new");
    CloseRecordFile(file);
    EXPECT_EQ(IoResult(), 0);
    EXPECT_EQ(ReadHostFile(drives.start / "ABS.DOC"), "new");
    EXPECT_EQ(ReadHostFile(outside / "SECRET.DOC"), "outside the drive\r\n");
    // The file outside is still the only entry there: nothing was added beside it under another
    // name.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(outside),
                            std::filesystem::directory_iterator()),
              1);
    // A link on the drive is erased as a name, never what it leads to.
    EraseFile("IN.DOC");
    EXPECT_EQ(IoResult(), 0);
    EXPECT_FALSE(std::filesystem::is_symlink(drives.start / "IN.DOC"));
    EXPECT_EQ(ReadHostFile(drives.start / "SUB" / "REAL.DOC"), "inside\r\n");
}

TEST_P(DosDriveLinks, PipesAndDevicesAreNotFilesAndNothingWaitsForThem) {
    // Opening a pipe with no one at the other end normally waits for ever; the guard turns such a
    // wait into a failure.
    const HangGuard guard(20);
    ASSERT_EQ(mkfifo((drives.start / "PIPE.DOC").c_str(), 0666), 0);
    // Reading this device never comes to an end, so a service that opened it could keep reading
    // without limit.
    std::filesystem::create_symlink("/dev/zero", drives.start / "ZERO.DOC");
    std::vector<const char*> names = {"PIPE.DOC", "ZERO.DOC"};
    // Making a device node needs rights an ordinary user lacks, so this name joins the list only
    // when it worked.
    if (mknod((drives.start / "NODE.DOC").c_str(), S_IFCHR | 0666, makedev(1, 5)) == 0)
        names.push_back("NODE.DOC");
    for (const char* name : names) {
        EXPECT_FALSE(FileExists(name)) << name;
        EXPECT_EQ(Read(name), "error 2") << name;
        // A pipe opened for reading waits for a writer and one opened for writing waits for a
        // reader, so each access is tried.
        for (FileAccess access :
             {FileAccess::ReadOnly, FileAccess::WriteOnly, FileAccess::ReadWrite}) {
            RecordFile file;
            OpenRecordFile(file, name, 1, access);
            EXPECT_EQ(IoResult(), DosFileNotFound) << name;
        }
        EraseFile(name);
        EXPECT_EQ(IoResult(), DosFileNotFound) << name;
        // A pipe or a device on the drive is never replaced by a file made
        // under its name (a link off the drive would be: it names nothing).
        if (std::string(name) != "ZERO.DOC") {
            RecordFile file;
            CreateRecordFile(file, name, 1);
            EXPECT_EQ(IoResult(), DosAccessDenied) << name;
        }
    }
    // After all the attempts to open, erase and replace it, the pipe must still be a pipe, and the
    // link still a link.
    EXPECT_EQ(std::filesystem::status(drives.start / "PIPE.DOC").type(),
              std::filesystem::file_type::fifo);
    EXPECT_TRUE(std::filesystem::is_symlink(drives.start / "ZERO.DOC"));
}

// Names the two runs so that a failure tells which way of resolving was in use: false is the
// kernel's, true the walk by hand.
INSTANTIATE_TEST_SUITE_P(Resolving, DosDriveLinks, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "ByWalking" : "ByKernel"; });

TEST_F(DosFiles, TwoProgramsMakingOneFileLeaveItWholeAndTheLastCloseWins) {
    // Each maker writes its own byte; a reader polling the name meanwhile
    // finds either whole file, and never an empty or a short one.
    constexpr int Rounds = 300;
    constexpr uint16_t Bytes = 4096;
    // The file exists before the makers start, so even the reader's first look must find 4096
    // equal bytes.
    WriteHostFile(drives.start / "SHARED.DAT", std::string(Bytes, 'o'));
    pid_t makers[2];
    for (int m = 0; m < 2; ++m) {
        makers[m] = fork();
        if (makers[m] == 0) {
            // One maker writes only a, the other only b, so a mixture of the two can be
            // recognised.
            const std::string record(Bytes, static_cast<char>('a' + m));
            for (int i = 0; i < Rounds; ++i) {
                RecordFile file;
                CreateRecordFile(file, "shared.dat", Bytes);
                WriteRecord(file, record.data());
                CloseRecordFile(file);
                if (IoResult() != 0) _exit(1);
            }
            _exit(0);
        }
    }
    int torn = 0, reads = 0;
    // With WNOHANG waitpid gives 0 for a child still running. One that has ended gives its id once
    // and then -1, and neither is counted.
    auto running = [&] {
        int live = 0;
        for (pid_t p : makers)
            live += waitpid(p, nullptr, WNOHANG) == 0;
        return live > 0;
    };
    // Reads at least once, even if both makers have already finished.
    do {
        const std::string seen = ReadHostFile(drives.start / "SHARED.DAT");
        ++reads;
        // Torn means a wrong length or a byte that differs from the first. The length is tested
        // first, so an empty file counts as torn too.
        if (seen.size() != Bytes || seen.find_first_not_of(seen[0]) != std::string::npos) ++torn;
    } while (running());
    int status = 0;
    for (pid_t p : makers)
        waitpid(p, &status, 0);
    EXPECT_EQ(torn, 0) << "of " << reads << " reads";
    const std::string last = ReadHostFile(drives.start / "SHARED.DAT");
    EXPECT_TRUE(last == std::string(Bytes, 'a') || last == std::string(Bytes, 'b'));
    // One entry left means that no maker's unfinished file remained beside the finished one.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(drives.start),
                            std::filesystem::directory_iterator()),
              1);
}

// A program killed while making a file leaves it under its hidden name;
// the next file made there removes it as soon as its maker has ended, even
// while the dead maker waits unreaped (a zombie still takes a signal).
TEST_F(DosFiles, AFileLeftByAMakerThatEndedUnreapedIsRemovedByTheNextSave) {
    // Sorted, because the host lists a directory in no particular order.
    const auto names = [&] {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(drives.start))
            found.push_back(entry.path().filename().string());
        std::sort(found.begin(), found.end());
        return found;
    };
    const pid_t maker = fork();
    ASSERT_GE(maker, 0);
    if (maker == 0) {
        RecordFile file;
        CreateRecordFile(file, "LEFT.DAT", 4);
        WriteRecord(file, "half");
        // Leaving by _exit keeps destructors from running, so the file is neither finished nor
        // removed. The status only tells whether the write worked.
        _exit(IoResult() == 0 ? 0 : 1); // never closed
    }
    siginfo_t ended{};
    // WNOWAIT waits for the child's end without collecting it, so its process id stays taken while
    // the next save looks at the file left behind.
    ASSERT_EQ(waitid(P_PID, static_cast<id_t>(maker), &ended, WEXITED | WNOWAIT), 0);
    ASSERT_EQ(ended.si_status, 0);
    const std::vector<std::string> left = names();
    ASSERT_EQ(left.size(), 1u);
    // The hidden name carries the maker's process id, by which a file can be traced to the process
    // that was making it.
    EXPECT_EQ(left[0].rfind(".vpc-save-" + std::to_string(maker) + "-", 0), 0u) << left[0];

    RecordFile file;
    CreateRecordFile(file, "NEXT.DAT", 4);
    WriteRecord(file, "next");
    CloseRecordFile(file);
    EXPECT_EQ(IoResult(), 0);
    // The new file alone is left: the dead maker's half is gone and was never given the name
    // LEFT.DAT.
    EXPECT_EQ(names(), std::vector<std::string>{"NEXT.DAT"});
    // Collects the child now that the test no longer needs it as a zombie.
    waitpid(maker, nullptr, 0);
}

TEST_F(DosFiles, AFileReplacedByARenameOverItsNameNeverLooksMissing) {
    // Another program saves the name again and again, as a save does: a
    // whole file beside it, renamed over the old one. Whenever the name is
    // asked for it holds a file, old or new.
    WriteHostFile(drives.start / "MINE.VTL", "first\r\n");
    // Atomic because the saver thread reads it while this one sets it.
    std::atomic<bool> stop = false;
    std::thread saver([&] {
        const std::string beside = (drives.start / "MINE.NEW").string();
        const std::string name = (drives.start / "MINE.VTL").string();
        for (int i = 0; !stop; ++i) {
            WriteHostFile(beside, "saved " + std::to_string(i) + "\r\n");
            // A rename puts the new file in the old one's place in one step, so there is no moment
            // at which the name is unused.
            std::rename(beside.c_str(), name.c_str());
        }
    });
    // Counted and checked after the loop, so a failure is reported once with its number and the
    // saver is always stopped and joined first.
    int missing = 0, unopened = 0, unread = 0;
    for (int i = 0; i < 20000; ++i) {
        if (!FileExists("MINE.VTL")) ++missing;
        TextFile file;
        OpenTextFile(file, "MINE.VTL");
        if (IoResult() != 0) {
            ++unopened;
            // Nothing was opened, so there is nothing to read or close in this round.
            continue;
        }
        const std::string line = ReadTextLine(file).Str();
        // Either the first contents or one of the saver's lines is right; anything else, an empty
        // line included, was read from an incomplete file.
        if (line != "first" && line.rfind("saved ", 0) != 0) ++unread;
        CloseTextFile(file);
    }
    stop = true;
    saver.join();
    EXPECT_EQ(missing, 0);
    EXPECT_EQ(unopened, 0);
    EXPECT_EQ(unread, 0);
}

TEST(DosFileErrors, AFullDiskIsWriteError101AtTheWriteAndTheOldFileStays) {
    TemporaryDrives drives;
    drives.StartMachine();
    SetIoChecking(false);
    // Written before the limit is set, as the limit holds for the whole process.
    WriteHostFile(drives.start / "FULL.DAT", "old");
    // A file size limit stands in for a full disk: the write stops short.
    struct rlimit saved;
    getrlimit(RLIMIT_FSIZE, &saved);
    struct rlimit small = saved;
    // Eight bytes against a record of 16. Only the soft limit is lowered, so the old value can be
    // set again afterwards.
    small.rlim_cur = 8;
    // Going over the limit raises this signal, which would end the test process; when it is
    // ignored the write fails with an error instead.
    signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &small);
    RecordFile file;
    CreateRecordFile(file, "FULL.DAT", 16);
    // Creating succeeds because no bytes have been written yet; the limit is first met by the
    // record.
    EXPECT_EQ(IoResult(), 0);
    const char record[16] = {};
    WriteRecord(file, record);
    // The codes are kept and checked further down, after the limit is lifted, so that the test's
    // own output is not held back by it.
    const uint16_t written = IoResult();
    CloseRecordFile(file);
    // Closing reports the failure again, and the unfinished file is given up instead of taking the
    // old one's place.
    const uint16_t closed = IoResult();
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, SIG_DFL);
    EXPECT_EQ(written, 101);
    EXPECT_EQ(closed, 101);
    // The old contents survive, and the single entry counted next shows that the unfinished file
    // was removed.
    EXPECT_EQ(ReadHostFile(drives.start / "FULL.DAT"), "old");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(drives.start),
                            std::filesystem::directory_iterator()),
              1);
}

TEST(DosFileErrors, WithCheckingOnAnErrorEndsTheProgramWithARunTimeError) {
    StartTestMachine();
    // The precondition for this test: with checking off the open would only store its code and
    // return.
    ASSERT_TRUE(IoChecking());
    TextFile file;
    // No exit code can be -1, so it stays visible if the program was not ended at all.
    int code = -1;
    try {
        OpenTextFile(file, "Q:\\NOWHERE.DOC");
    } catch (const ProgramEnded& ended) {
        // On a test machine the end of the program arrives as this exception, carrying the exit
        // code, which is the run-time error's number.
        code = ended.code;
    }
    EXPECT_EQ(code, 3);
    // The message must also be on the screen, where the user would read it; the dump is printed if
    // it is not.
    EXPECT_NE(ScreenDump().find("Runtime error 3."), std::string::npos) << ScreenDump();
}

} // namespace
