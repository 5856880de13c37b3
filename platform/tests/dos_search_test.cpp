#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dos/dos.h"
#include "testkit/drives.h"

using namespace testdrives;

namespace {

class DosFileSearch : public ::testing::Test {
  protected:
    TemporaryDrives drives;
    void SetUp() override {
        for (const char* name : {"B.VTL", "a.vtl", "C.TXT", "README", "LONGNAME123.VTL",
                                 ".hidden.vtl", "two.dots.vtl", "dup.vtl", "DUP.VTL", "LONG.VTLX"})
            WriteHostFile(drives.disk / name, "1234");
        std::filesystem::create_directories(drives.disk / "SUB.VTL");
        std::filesystem::create_directories(drives.disk / "other");
        WriteHostFile(drives.start / "HERE.VTL", "x");
        drives.StartMachine();
    }
    // Every name a search offers, then the code that ended it.
    std::vector<std::string> Search(std::string_view pattern, uint8_t attributes,
                                    uint16_t& endCode) {
        std::vector<std::string> names;
        SearchRecord record;
        StartFileSearch(pattern, attributes, record);
        while (LastDosError() == 0) {
            names.push_back(record.name.Str());
            ContinueFileSearch(record);
        }
        endCode = LastDosError();
        return names;
    }
};

using Names = std::vector<std::string>;

TEST_F(DosFileSearch, WildcardsMatchNameAndExtensionApartInSortedOrder) {
    // The directory attribute adds directories to the files, not instead of them. SUB.VTL is an
    // empty directory: searching in it ends with 18 and offers no . or .. entry.
    const struct {
        const char* pattern;
        uint8_t attributes;
        Names names;
    } cases[] = {
        {"A:\\*.VTL", 0, {"A.VTL", "B.VTL", "DUP.VTL"}},
        {"A:\\*.VTL", AttributeAnyFile, {"A.VTL", "B.VTL", "DUP.VTL", "SUB.VTL"}},
        {"A:\\*.*", 0, {"A.VTL", "B.VTL", "C.TXT", "DUP.VTL", "README"}},
        {"A:\\*.*",
         AttributeDirectory,
         {"A.VTL", "B.VTL", "C.TXT", "DUP.VTL", "OTHER", "README", "SUB.VTL"}},
        {"a:/?.vtl", 0, {"A.VTL", "B.VTL"}},
        {"A:\\B.V?L", 0, {"B.VTL"}},
        {"A:\\D*X.VTL", 0, {"DUP.VTL"}}, // after a star the rest of its part is ignored
        {"A:\\*", 0, {"README"}},        // no extension wanted
        {"A:*.TXT", 0, {"C.TXT"}},
        {"*.VTL", AttributeAnyFile, {"HERE.VTL"}}, // the current drive
        {"A:\\SUB.VTL\\*.*", AttributeAnyFile, {}},
    };
    for (const auto& k : cases) {
        uint16_t end = 0;
        EXPECT_EQ(Search(k.pattern, k.attributes, end), k.names) << k.pattern;
        EXPECT_EQ(end, 18) << k.pattern;
    }
}

TEST_F(DosFileSearch, NoMatchIs18AtOnceAndAMissingDirectoryIs3) {
    // Code 3 is about the part before the last separator, which here is missing, a file or an
    // unknown drive; 18 means it was there and nothing matched.
    const struct {
        const char* pattern;
        uint16_t code;
    } cases[] = {
        {"A:\\*.DOC", 18}, {"A:\\NODIR\\*.*", 3}, {"A:\\C.TXT\\*.*", 3},
        {"Q:\\*.*", 3},    {"A:\\", 18},
    };
    for (const auto& k : cases) {
        SearchRecord record;
        StartFileSearch(k.pattern, AttributeAnyFile, record);
        EXPECT_EQ(LastDosError(), k.code) << k.pattern;
    }
}

TEST_F(DosFileSearch, TheRecordHoldsAttributeAndSize) {
    WriteHostFile(drives.disk / "LOCKED.DAT", "12345678", 0444);
    SearchRecord record;
    StartFileSearch("A:\\LOCKED.DAT", AttributeAnyFile, record);
    ASSERT_EQ(LastDosError(), 0);
    EXPECT_EQ(record.name, "LOCKED.DAT");
    EXPECT_EQ(record.size, 8u);
    EXPECT_EQ(record.attribute, AttributeArchive | AttributeReadOnly);
    // The record is used again for a new search; a directory carries no archive bit.
    StartFileSearch("A:\\SUB.VTL", AttributeAnyFile, record);
    EXPECT_EQ(record.attribute, AttributeDirectory);
}

// One rule for the names a file service makes and the names a search
// offers: what a program saved is listed, and what is listed opens.
TEST_F(DosFileSearch, EveryNameMadeIsListedAndEveryNameListedOpens) {
    const struct {
        const char* typed;
        const char* host; // as a file manager shows it
        const char* listed;
    } made[] = {
        {"a b.vtl", "A B.VTL", "A B.VTL"},
        {" pad .v ", "PAD.V", "PAD.V"},
        {"caf\x82.vtl", "CAF\u00e9.VTL", "CAF\x82.VTL"},
        {"\x8a\x81", "\u00e8\u00fc", "\x8a\x81"},
        {"plain.vtl", "PLAIN.VTL", "PLAIN.VTL"},
    };
    std::filesystem::create_directories(drives.start / "MADE");
    SetIoChecking(false);
    for (const auto& k : made) {
        RecordFile file;
        CreateRecordFile(file, std::string("C:\\MADE\\") + k.typed, 1);
        WriteRecord(file, "x");
        CloseRecordFile(file);
        EXPECT_EQ(IoResult(), 0) << k.typed;
        EXPECT_TRUE(std::filesystem::exists(drives.start / "MADE" / k.host)) << k.typed;
    }
    // Stored before names were written as UTF-8: the code page bytes as they
    // are. Of UTF-8 only what code page 437 has is a DOS name.
    for (const char* stored :
         {"\x82T\x82.VTL", "\u65e5.VTL", "del\x7f.vtl", " lead.vtl", "trail .vtl", "dot. vtl"})
        WriteHostFile(drives.start / "MADE" / stored, "x");
    uint16_t end = 0;
    const Names listed = Search("C:\\MADE\\*.*", AttributeAnyFile, end);
    EXPECT_EQ(listed,
              (Names{"A B.VTL", "CAF\x82.VTL", "PAD.V", "PLAIN.VTL", "\x82T\x82.VTL", "\x8a\x81"}));
    for (const std::string& name : listed)
        EXPECT_TRUE(FileExists("C:\\MADE\\" + name)) << name;
    // A blank inside a name stays one name: no file of its first part.
    EXPECT_EQ(Search("C:\\MADE\\A.*", AttributeAnyFile, end), Names{});
}

} // namespace
