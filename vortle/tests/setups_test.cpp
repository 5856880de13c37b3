/*
 * Drives Vortle's save, load and list commands with scripted keys, then checks the screen, the
 * global Vortle state and the host directory that stands for C:. SetDistinctState and
 * DistinctRecord describe one and the same state, once as fields and once as bytes built by hand,
 * so the encoder is not checked against itself. A KeyScript queues the keys and the moments to
 * look, and Run hands it to a command and returns the snapshots taken. Tests of failures compare
 * both the message and what is left on the drive.
 */
#include "vortle/setups.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "fixture.h"
#include "platform/dos/inner/disk_sync.h"
#include "vortle/colours.h"
#include "vortle/settings.h"

namespace {

using testdrives::ReadHostFile;
using testdrives::WriteHostFile;

// The base SetUp comes first because drawing the menu screen needs what it prepares. The tests
// share the global Vortle, so each sets up the state it compares against.
class VortleSetups : public VortleTest {
  protected:
    void SetUp() override {
        VortleTest::SetUp();
        ShowVortleMenuScreen();
    }
    std::filesystem::path OnC(const std::string& name) const { return drives.start / name; }
    // Every name on C:, hidden ones too, in order.
    std::vector<std::string> HostNames() const {
        // Names come back as the host spells them, so a test that compares the whole list also
        // catches a leftover temporary file.
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(drives.start))
            names.push_back(e.path().filename().string());
        // A directory iterator gives no fixed order. Sorting by byte value puts '.' before
        // capitals and capitals before small letters.
        std::sort(names.begin(), names.end());
        return names;
    }
};

// Rows count from 1, which leaves 0 free to mean not found. The text must lie within one row; a
// message wrapped over two would not be found.
int RowWith(const Snapshot& s, const std::string& text) {
    for (int row = 1; row <= 25; ++row)
        if (s.Text(1, row, 80).find(text) != std::string::npos) return row;
    return 0;
}

// A state with a value of its own in every field of the record.
void SetDistinctState() {
    // The values include negatives and numbers above 255, so a lost sign or high byte shows up.
    // The two bytes of 0x0102 differ as well, so swapping them would be noticed.
    Vortle.settings = {-2, 9999, 300, 10, -1, 7};
    for (int i = 1; i <= 15; ++i)
        Vortle.ColorTable[i] = static_cast<int16_t>(16 - i);
    Vortle.CurrentPalette.count = 16;
    for (int i = 0; i < 16; ++i)
        Vortle.CurrentPalette.colours[i] = static_cast<uint8_t>(3 * i);
    Vortle.BackgroundIndex = 0x0102;
}

// The same state, byte by byte from the file layout.
std::string DistinctRecord() {
    // The length adds up to 61: six settings take 12 bytes, fifteen colours 30, the palette count
    // 1, its colours 16 and the background index 2.
    std::string b;
    auto word = [&](int v) {
        // Low byte first: -2 becomes FE FF and 300, which is 0x012C, becomes 2C 01.
        b += static_cast<char>(v & 0xFF);
        b += static_cast<char>((v >> 8) & 0xFF);
    };
    word(-2);   // Average
    word(9999); // Echo
    word(300);  // Straight
    word(10);   // VortleCount
    word(-1);   // StepCount
    word(7);    // DelayFactor
    for (int i = 1; i <= 15; ++i)
        word(16 - i); // ColorTable
    b += static_cast<char>(16);
    for (int i = 0; i < 16; ++i)
        b += static_cast<char>(3 * i);
    word(0x0102); // BackgroundIndex
    return b;
}

// Only for a name not yet on the drive. The script holds no answer to the replace question, which
// an existing name would raise.
void Save(const char* typed) {
    KeyScript script;
    script << Then(typed) << Enter;
    script.Run(SaveSetup);
}

// A save of a name that is there: true when it asked whether to replace
// the file before the answer was typed.
bool SaveAskedAboutReplacing(const char* typed, char answer) {
    KeyScript script;
    // The look stands between Enter and the answer because the question is on the screen only
    // then.
    script << Then(typed) << Enter << Look() << Plain(answer);
    const auto looks = script.Run(SaveSetup);
    return looks.size() == 1 && RowWith(looks[0], "FILE EXISTS: Replace?") != 0;
}

TEST_F(VortleSetups, ASavedSetupHoldsTheRecordByteForByte) {
    SetDistinctState();
    // The typed extension gives way to VTL, and the new host file gets capital letters.
    Save("mine.txt");
    // Made as DOS made it, and nothing else beside it.
    const std::string bytes = ReadHostFile(OnC("MINE.VTL"));
    ASSERT_EQ(bytes.size(), 61u);
    EXPECT_EQ(bytes, DistinctRecord());
    EXPECT_EQ(HostNames(), std::vector<std::string>{"MINE.VTL"});
}

// What the page shares is what a save of the same state writes; what a
// link may hand back is exactly one record, whatever values it holds.
TEST_F(VortleSetups, TheSharedSetupIsTheSavedRecordAndALinkHoldsOneWhole) {
    SetDistinctState();
    const SetupBytes shared = CurrentSetupBytes();
    EXPECT_EQ(std::string(shared.begin(), shared.end()), DistinctRecord());
    EXPECT_TRUE(IsWholeSetup(shared.data(), shared.size()));
    // One byte more than a record, so that the size of 62 below still lies inside the buffer.
    const std::string longer = DistinctRecord() + '\0';
    const auto* bytes = reinterpret_cast<const uint8_t*>(longer.data());
    for (size_t size : {size_t{0}, size_t{60}, size_t{62}})
        EXPECT_FALSE(IsWholeSetup(bytes, size)) << size << " bytes";
    // The size is right here, so only the null pointer can cause the refusal.
    EXPECT_FALSE(IsWholeSetup(nullptr, SetupRecordBytes));
}

TEST_F(VortleSetups, TypedNamesBecomeSetupPaths) {
    // Slashes turn into backslashes, the name is cut to eight characters and the extension is
    // replaced, while the case stays as typed: c:/sets/mine.vtl gives c:\sets\mine.VTL.
    const std::pair<const char*, const char*> cases[] = {
        {"MINE.TXT", "MINE.VTL"},
        {"MINE", "MINE.VTL"},
        {"A:\\SETS\\MINE", "A:\\SETS\\MINE.VTL"},
        {"c:/sets/mine.vtl", "c:\\sets\\mine.VTL"},
        {"VERYLONGNAME.X", "VERYLONG.VTL"},
        {"", ""},
    };
    for (const auto& [typed, path] : cases)
        EXPECT_EQ(SetupPathOf(typed).Str(), path) << typed;
}

TEST_F(VortleSetups, ALoadTakesTheFirstSixtyOneBytesAndShowsThem) {
    // The second file is 74 bytes long. A load from disk ignores what follows the record, whereas
    // IsWholeSetup refuses even one byte too many.
    for (const std::string& bytes : {DistinctRecord(), DistinctRecord() + "more after it"}) {
        // Back to the defaults, or the second round could pass on the settings loaded in the
        // first.
        Vortle.settings = VortleSettings{};
        ShowVortleMenuScreen();
        WriteHostFile(OnC("SET.VTL"), bytes);
        KeyScript script;
        script << Then("set") << Enter;
        script.Run(LoadSetup);
        EXPECT_EQ(Vortle.settings.Average, -2);
        EXPECT_EQ(Vortle.settings.Echo, 9999);
        EXPECT_EQ(Vortle.settings.StepCount, -1);
        EXPECT_EQ(Vortle.ColorTable[1], 15);
        EXPECT_EQ(Vortle.CurrentPalette.colours[15], 45);
        EXPECT_EQ(Vortle.BackgroundIndex, 0x0102);
        // The window shows the loaded numbers at once.
        EXPECT_EQ(ScreenText(33, 11, 4), "-2  ");
        // Four columns are compared, not just the digits, so that a digit left over from a longer
        // number would show.
        EXPECT_EQ(ScreenText(58, 11, 4), "10  ");
        EXPECT_EQ(ScreenText(58, 17, 4), "7   ");
    }
}

struct FailedLoad {
    const char* typed;
    const char* message;
};

TEST_F(VortleSetups, AShortOrMissingFileIsReportedAndChangesNothing) {
    // One byte short of a record. The file can be opened but not filled from, hence Can't Read
    // rather than Can't Find.
    WriteHostFile(OnC("SHORT.VTL"), DistinctRecord().substr(0, 60));
    WriteHostFile(OnC("EMPTY.VTL"), "");
    std::filesystem::create_directories(OnC("DIR.VTL"));
    // The bytes are a whole record, so the read-only mode alone makes this load fail, and it is
    // reported as Can't Find.
    WriteHostFile(OnC("LOCKED.VTL"), DistinctRecord(), 0444);
    const FailedLoad cases[] = {
        {"short", "SORRY! Can't Read short.VTL"},   {"empty", "SORRY! Can't Read empty.VTL"},
        {"none", "SORRY! Can't Find none.VTL"},     {"dir", "SORRY! Can't Find dir.VTL"},
        {"locked", "SORRY! Can't Find locked.VTL"}, {"q:\\x", "SORRY! Can't Find q:\\x.VTL"},
    };
    for (const FailedLoad& c : cases) {
        KeyScript script;
        script << Then(c.typed) << Enter << Look() << Esc;
        const auto looks = script.Run(LoadSetup);
        ASSERT_EQ(looks.size(), 1u);
        const int row = RowWith(looks[0], c.message);
        EXPECT_NE(row, 0) << c.typed;
        // EXPECT_NE lets the test go on, so a missing message must be kept from the column sum
        // below, which would give column 0.
        if (row != 0) {
            // find counts from 0 and screen columns from 1.
            const int column = static_cast<int>(looks[0].Text(1, row, 80).find("SORRY")) + 1;
            EXPECT_EQ(looks[0].Attribute(column, row), 0x4E) << c.typed; // yellow on red
        }
        // These are the defaults. The 60-byte file does hold an Average of -2, so a load that
        // stored fields before checking the length would be caught here.
        EXPECT_EQ(Vortle.settings.Average, 1536) << c.typed;
        EXPECT_EQ(Vortle.CurrentPalette.count, 0) << c.typed;
    }
}

TEST_F(VortleSetups, TheSecondSaveAsksBeforeReplacing) {
    Save("twice");
    const std::string first = ReadHostFile(OnC("TWICE.VTL"));
    // The state must differ from the first save, otherwise a file replaced despite the answer n
    // would look the same.
    SetDistinctState();
    EXPECT_TRUE(SaveAskedAboutReplacing("TWICE", 'n'));
    EXPECT_EQ(ReadHostFile(OnC("TWICE.VTL")), first);
    EXPECT_TRUE(SaveAskedAboutReplacing("twice", 'y'));
    EXPECT_EQ(ReadHostFile(OnC("TWICE.VTL")), DistinctRecord());
    EXPECT_EQ(HostNames(), std::vector<std::string>{"TWICE.VTL"});
}

// arrange gets the host directory of C: after OLD.VTL has been written there, and turns it into
// the obstacle. The name only labels a failure.
struct FailedSave {
    const char* name;
    void (*arrange)(const std::filesystem::path& start);
    const char* typed;
    const char* message;
};

TEST_F(VortleSetups, AFailedSaveLeavesTheOldFileWhole) {
    const FailedSave cases[] = {
        {"the name is a directory's",
         [](const std::filesystem::path& c) {
             // The file has to go first, since a directory cannot be created over a regular file.
             std::filesystem::remove(c / "OLD.VTL");
             std::filesystem::create_directories(c / "OLD.VTL");
         },
         "old", "SORRY! Can't Create old.VTL"},
        {"the old file is read-only",
         [](const std::filesystem::path& c) {
             std::filesystem::permissions(c / "OLD.VTL", std::filesystem::perms::owner_read |
                                                             std::filesystem::perms::group_read);
         },
         "old", "SORRY! Can't Create old.VTL"},
    };
    for (const FailedSave& c : cases) {
        WriteHostFile(OnC("OLD.VTL"), "the user's old setup, 61 bytes long, which must stay whole");
        const std::string old = ReadHostFile(OnC("OLD.VTL"));
        c.arrange(drives.start);
        KeyScript script;
        // The look follows Enter directly, so the error must appear without a replace question
        // before it.
        script << Then(c.typed) << Enter << Look() << Esc;
        const auto looks = script.Run(SaveSetup);
        // back() on an empty vector is undefined, so the test stops here if no snapshot was taken.
        ASSERT_FALSE(looks.empty()) << c.name;
        EXPECT_NE(RowWith(looks.back(), c.message), 0) << c.name;
        // In the directory case there is no old file left to compare.
        if (std::filesystem::is_regular_file(OnC("OLD.VTL"))) {
            EXPECT_EQ(ReadHostFile(OnC("OLD.VTL")), old) << c.name;
        }
        EXPECT_EQ(HostNames(), std::vector<std::string>{"OLD.VTL"}) << c.name;
        // remove_all also takes the directory of the first case, so the next round can write
        // OLD.VTL afresh.
        std::filesystem::remove_all(OnC("OLD.VTL"));
    }
}

TEST_F(VortleSetups, ASaveWhoseFileCannotReachTheDiskFailsAndKeepsTheOldFile) {
    // The disk takes the bytes and then cannot keep them: the file must not
    // take the name, or a crash soon after could leave the name empty.
    const std::string old = "the user's old setup, 61 bytes long, which must stay whole";
    WriteHostFile(OnC("OLD.VTL"), old);
    // The destructor takes the failing sync out again even when an ASSERT leaves the test early,
    // so later tests do not inherit it.
    struct FailingSync {
        FailingSync() {
            SetDiskSync([](int) {
                errno = EIO;
                return -1;
            });
        }
        ~FailingSync() { SetDiskSync(nullptr); }
    } failing;
    KeyScript script;
    // The first look catches the question, the second the error that follows the y.
    script << Then("old") << Enter << Look() << Plain('y') << Look() << Esc;
    const auto looks = script.Run(SaveSetup);
    ASSERT_EQ(looks.size(), 2u);
    EXPECT_NE(RowWith(looks[0], "FILE EXISTS: Replace?"), 0);
    EXPECT_NE(RowWith(looks[1], "SORRY! Can't Close old.VTL"), 0);
    EXPECT_EQ(ReadHostFile(OnC("OLD.VTL")), old);
    EXPECT_EQ(HostNames(), std::vector<std::string>{"OLD.VTL"});
}

TEST_F(VortleSetups, ADottedNameAsksAboutTheFileItWouldReplace) {
    // DOS makes MY.SET of MY.SET.VTL: that is the file the save replaces,
    // so that is the file the question is about.
    WriteHostFile(OnC("MY.SET"), "the user's own file");
    SetDistinctState();
    EXPECT_TRUE(SaveAskedAboutReplacing("MY.SET.VTL", 'n'));
    EXPECT_EQ(ReadHostFile(OnC("MY.SET")), "the user's own file");
    EXPECT_EQ(HostNames(), std::vector<std::string>{"MY.SET"});
    EXPECT_TRUE(SaveAskedAboutReplacing("MY.SET.VTL", 'y'));
    EXPECT_EQ(ReadHostFile(OnC("MY.SET")), DistinctRecord());
    EXPECT_EQ(HostNames(), std::vector<std::string>{"MY.SET"});
    // Reading by the same dotted name must arrive at MY.SET too, or the setup just saved could not
    // be loaded back.
    SetupRecord record{};
    EXPECT_EQ(ReadSetupFile("MY.SET.VTL", record), SetupLoaded);
}

TEST_F(VortleSetups, ASaveTouchesNoOtherNameBesideItsOwn) {
    // A link planted under the name a save once wrote through, a user's own
    // file of that name, and files others are making or were making when
    // they were killed: only our own dead ones go.
    const std::filesystem::path outside = testdrives::MakeTempDirectory("outside");
    WriteHostFile(outside / "victim", "outside the drive");
    // A save that wrote through this name would follow the link and overwrite victim outside the
    // drive.
    std::filesystem::create_symlink(outside / "victim", OnC("MINE.$$$"));
    WriteHostFile(OnC("NEW1.$$$"), "the user's own");
    // Yields the number of a process that has certainly ended. The child leaves by _exit so that
    // it runs none of the test program's exit handlers, and waitpid reaps it, because an unreaped
    // child still counts as existing.
    pid_t dead = fork();
    if (dead == 0) _exit(0);
    waitpid(dead, nullptr, 0);
    const std::string stale = ".vpc-save-" + std::to_string(dead) + "-00000000000000ab";
    // Process 1 runs as long as the system does, so this file belongs to a living maker and must
    // stay.
    const std::string living = ".vpc-save-1-00000000000000cd";
    WriteHostFile(OnC(stale), "half");
    WriteHostFile(OnC(living), "being made");
    SetDistinctState();
    Save("MINE");
    Save("new1");
    EXPECT_EQ(ReadHostFile(outside / "victim"), "outside the drive");
    EXPECT_TRUE(std::filesystem::is_symlink(OnC("MINE.$$$")));
    EXPECT_EQ(ReadHostFile(OnC("NEW1.$$$")), "the user's own");
    EXPECT_EQ(ReadHostFile(OnC("MINE.VTL")), DistinctRecord());
    EXPECT_EQ(ReadHostFile(OnC("NEW1.VTL")), DistinctRecord());
    // The stale name is missing from the list: the saves removed it, and left no temporary file of
    // their own.
    EXPECT_EQ(HostNames(),
              (std::vector<std::string>{living, "MINE.$$$", "MINE.VTL", "NEW1.$$$", "NEW1.VTL"}));
    std::filesystem::remove_all(outside);
}

TEST_F(VortleSetups, EveryNameSavedIsListedAndLoadsBack) {
    // Byte 82 is é in the DOS code page, and the host name holds the same letter in Unicode. Only
    // the plain letters are raised to capitals.
    const struct {
        const char* typed;
        const char* host; // as a file manager shows it
    } names[] = {
        {"a b", "A B.VTL"},
        {"caf\x82", "CAF\u00e9.VTL"},
        {"plain", "PLAIN.VTL"},
    };
    for (std::size_t i = 0; i < std::size(names); ++i) {
        // Gives the saves Averages of 100, 101 and 102, by which each file is recognised when it
        // is read back.
        Vortle.settings.Average = static_cast<int16_t>(100 + i);
        Save(names[i].typed);
        EXPECT_TRUE(std::filesystem::exists(OnC(names[i].host))) << names[i].typed;
    }
    // A setup stored when such names were the code page's raw bytes.
    WriteHostFile(OnC("OLD\x82.VTL"), DistinctRecord());
    KeyScript script;
    script << Look() << Space;
    const auto looks = script.Run(ListSetups);
    ASSERT_EQ(looks.size(), 1u);
    // Names are right-aligned in 12 columns: A B.VTL has 7 characters and so gets 5 spaces. The -2
    // comes from the distinct record in the file written directly.
    const struct {
        const char* shown;
        int average;
    } listed[] = {
        {"     A B.VTL", 100},
        {"    CAF\x82.VTL", 101},
        {"    OLD\x82.VTL", -2},
        {"   PLAIN.VTL", 102},
    };
    // Each name as the listing shows it loads the setup saved under it.
    for (int row = 4; const auto& k : listed) {
        const std::string shown = looks[0].Text(7, row++, 12);
        EXPECT_EQ(shown, k.shown);
        SetupRecord record{};
        // Only the leading padding is cut, as a name may hold a space itself. Reading into a local
        // record leaves the Vortle state alone.
        EXPECT_EQ(
            ReadSetupFile(SetupPathOf(String255(shown.substr(shown.find_first_not_of(' ')))).View(),
                          record),
            SetupLoaded)
            << shown;
        EXPECT_EQ(record.settings.Average, k.average) << shown;
    }
}

TEST_F(VortleSetups, ASaveOverAFileOfAnotherCaseReplacesItInPlace) {
    WriteHostFile(OnC("mine.vtl"), DistinctRecord());
    EXPECT_TRUE(SaveAskedAboutReplacing("Mine", 'y'));
    EXPECT_EQ(HostNames(), std::vector<std::string>{"mine.vtl"});
    // The state is not the distinct one here, so the expected bytes differ from the old contents
    // and prove that the file was rewritten.
    const SetupBytes saved = EncodeSetupRecord(CurrentSetup());
    EXPECT_EQ(ReadHostFile(OnC("mine.vtl")), std::string(saved.begin(), saved.end()));
}

TEST_F(VortleSetups, SavingIntoAMissingDirectoryIsReported) {
    KeyScript script;
    script << Then("C:\\NOPE\\MINE") << Enter << Look() << Esc;
    const auto looks = script.Run(SaveSetup);
    ASSERT_EQ(looks.size(), 1u);
    EXPECT_NE(RowWith(looks[0], "SORRY! Can't Create C:\\NOPE\\MINE.VTL"), 0);
    // A failed save must not create the directory it lacked.
    EXPECT_FALSE(std::filesystem::exists(OnC("NOPE")));
}

TEST_F(VortleSetups, AnEmptyNameDoesNothing) {
    KeyScript script;
    script << Esc;
    script.Run(SaveSetup);
    KeyScript again;
    again << Enter;
    again.Run(LoadSetup);
    EXPECT_TRUE(std::filesystem::is_empty(drives.start));
}

TEST_F(VortleSetups, TheListingWaitsAfterEveryNineteenNames) {
    // 21 names make one full page of 19 and a second with the other two.
    for (int i = 1; i <= 21; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "SET%02d.VTL", i);
        WriteHostFile(OnC(name), DistinctRecord());
    }
    WriteHostFile(OnC("OTHER.TXT"), "not a setup");
    KeyScript script;
    script << Look() << Space << Look() << Space;
    const auto looks = script.Run(ListSetups);
    ASSERT_EQ(looks.size(), 2u);
    // 19 names fill the window's inner rows, right-aligned in 12 columns.
    int names = 0;
    for (int row = 4; row <= 22; ++row)
        names += looks[0].Text(7, row, 12).starts_with("   SET");
    EXPECT_EQ(names, 19);
    EXPECT_EQ(looks[0].Text(7, 4, 12), "   SET01.VTL");
    // The name starts at column 7 with three spaces of padding, so column 10 holds its first
    // letter, yellow on blue.
    EXPECT_EQ(looks[0].Attribute(10, 4), 0x1E);
    // The rest follow after the key; the listing then waits once more.
    EXPECT_EQ(looks[1].Text(7, 21, 12), "   SET21.VTL");
    EXPECT_EQ(RowWith(looks[1], "OTHER"), 0);
}

TEST_F(VortleSetups, AnEmptyListingSaysSo) {
    KeyScript script;
    script << Look() << Space;
    const auto looks = script.Run(ListSetups);
    ASSERT_EQ(looks.size(), 1u);
    EXPECT_EQ(looks[0].Text(7, 4, 8), "No Files");
    EXPECT_EQ(looks[0].Text(7, 5, 7), " Found!");
}

TEST_F(VortleSetups, ManyLoadsInARowKeepNoFileOpen) {
    WriteHostFile(OnC("MANY.VTL"), DistinctRecord());
    // Far more rounds than the number of files a process may usually have open, so a load that
    // kept its file open would soon fail.
    for (int i = 0; i < 2000; ++i) {
        SetupRecord record{};
        ASSERT_EQ(ReadSetupFile("MANY.VTL", record), SetupLoaded) << i;
    }
}

TEST_F(VortleSetups, APaletteSavedBeforeAnyPictureLoadsAsNotYetSet) {
    Save("early");
    // Differs from the 0 in the saved file, so the 0 checked below can only come from the load.
    Vortle.CurrentPalette.count = 16;
    KeyScript script;
    script << Then("early") << Enter;
    script.Run(LoadSetup);
    EXPECT_EQ(Vortle.CurrentPalette.count, 0);
    EnterGraphicsScreen();
    EXPECT_EQ(Vortle.CurrentPalette.count, 16);
    // The switch into graphics filled the palette because its count was 0. Entry 6 is 20, the
    // brown of the standard EGA palette.
    EXPECT_EQ(Vortle.CurrentPalette.colours[6], 20);
}

} // namespace
