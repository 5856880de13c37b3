// Documents shown a page at a time and printed, as the user sees them and
// as the printer receives them.
#include <dirent.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "fixture.h"
#include "platform/dos/dos.h"
#include "platform/dos/printer.h"
#include "tessarin/documents.h"
#include "tessarin/launcher.h"

namespace {

// Runs the document viewer and the document printer on a headless machine and compares the screen
// and the printed bytes with exact expectations. A test puts a file on the temporary disk, draws
// the launcher screen, scripts keys with a look at the screen before them, and then checks the
// snapshots. DocumentTest keeps the launcher screen in before, so a test can show that the viewer,
// the printer or an error message gave it back. PrintTest adds a printer whose callbacks write to
// shared strings and counters, cleared in its SetUp. DiskDocument pages through the built
// documents and checks their wording.
const std::string Prompt = "-> Hit Any Key - <ESC> Quits <-";

class DocumentTest : public TessarinTest {
  protected:
    Snapshot before;
    void ShowLauncherScreen() {
        DrawLauncherScreen();
        before = TakeSnapshot();
    }
    // Shows the document, pressing the keys at its prompts and looking at
    // every page.
    std::vector<Snapshot> View(const std::string& content, std::vector<Key> keys) {
        Put("VORTLE.DOC", content);
        ShowLauncherScreen();
        KeyScript script;
        for (Key k : keys)
            script << Look() << k;
        const std::vector<Snapshot> pages = script.Run([] { ShowDocument("Vortle"); });
        EXPECT_EQ(TakeSnapshot().cells, before.cells) << "the screen under the viewer came back";
        EXPECT_FALSE(KeyWaiting());
        return pages;
    }
};

// The text area of the viewer: columns 3 to 78 of rows 3 to 24.
std::string TextRow(const Snapshot& page, int line) {
    return page.Text(3, 2 + line, 76);
}
// The resize fills with blanks up to the full 76 columns, so comparing a whole row also catches
// remains of an earlier page behind a short line. A longer text would be cut here.
std::string Padded(std::string text) {
    text.resize(76, ' ');
    return text;
}

// A small document whose lines of 255 and 300 characters once sent the
// reader back before them: shown and printed for ever.
std::vector<std::string> LongLinedLines() {
    std::vector<std::string> lines(100, "x");
    lines.push_back(std::string(255, 'A'));
    lines.push_back(std::string(300, 'B'));
    lines.insert(lines.end(), 100, "C");
    return lines;
}
std::string LongLinedDocument() {
    std::string text;
    for (const std::string& line : LongLinedLines())
        text += line + "\r\n";
    return text;
}

// Twenty-one lines fill the page exactly. The single key must then end the viewer: a full last
// page is not followed by an empty one, unlike in print, where 60 lines bring an empty page after
// them.
TEST_F(DocumentTest, APageShowsTwentyOneLinesInItsWindowWithThePrompt) {
    const std::vector<Snapshot> pages = View(NumberedLines(21), {Plain('x')});
    ASSERT_EQ(pages.size(), 1u);
    const Snapshot& page = pages[0];
    for (int line = 1; line <= 21; ++line)
        EXPECT_EQ(TextRow(page, line), Padded("line " + std::to_string(line))) << line;
    EXPECT_EQ(TextRow(page, 22), Padded(std::string(21, ' ') + Prompt));
    EXPECT_EQ(page.Attribute(3, 3), 0x71);   // blue on grey
    EXPECT_EQ(page.Attribute(24, 24), 0x74); // the prompt red on grey
    // A brown margin around the text area; the bar stays on row 1.
    for (auto [column, row] : {std::pair{1, 2}, {2, 10}, {79, 10}, {80, 25}, {40, 2}, {40, 25}})
        EXPECT_EQ(page.Attribute(column, row) & 0x70, 0x60) << column << "," << row;
    EXPECT_EQ(page.Text(1, 1, 80), before.Text(1, 1, 80));
}

TEST_F(DocumentTest, PagesFollowOnAKeyAndAnArrowIsOneKey) {
    const std::vector<Snapshot> pages = View(NumberedLines(43), {Up, Plain(' '), Plain('x')});
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(TextRow(pages[1], 1), Padded("line 22"));
    EXPECT_EQ(TextRow(pages[1], 21), Padded("line 42"));
    EXPECT_EQ(TextRow(pages[2], 1), Padded("line 43"));
    EXPECT_EQ(TextRow(pages[2], 2), Padded(""));
    EXPECT_EQ(TextRow(pages[2], 22), Padded(std::string(21, ' ') + Prompt));
}

TEST_F(DocumentTest, EscEndsTheViewerInTheMiddle) {
    // A hundred lines would need five pages, so one snapshot and no key left over show that Esc at
    // the first prompt ended the viewer.
    const std::vector<Snapshot> pages = View(NumberedLines(100), {Esc});
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(TextRow(pages[0], 21), Padded("line 21"));
}

TEST_F(DocumentTest, AnEmptyDocumentShowsOneEmptyPage) {
    const std::vector<Snapshot> pages = View("", {Plain('x')});
    ASSERT_EQ(pages.size(), 1u);
    for (int line = 1; line <= 21; ++line)
        EXPECT_EQ(TextRow(pages[0], line), Padded("")) << line;
    EXPECT_EQ(TextRow(pages[0], 22), Padded(std::string(21, ' ') + Prompt));
}

TEST_F(DocumentTest, LongLinesShowTheirFirst76AndOddLineEndsStillEndLines) {
    const std::string eighty(80, 'x');
    const std::string seventySix = std::string(75, 'y') + "Z";
    // The explicit length 8 keeps the zero byte and the text after it; built from the bare
    // literal, the string would end at "nul". The last line has no line end at all and must still
    // show.
    const std::string content = eighty + "\r\n" + seventySix + "\r\nafter\nlf only\r\n" +
                                std::string("nul\0here", 8) + "\r\nno end";
    const std::vector<Snapshot> pages = View(content, {Plain('x')});
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(TextRow(pages[0], 1), std::string(76, 'x'));
    // This row shows two things: the four characters cut from the line of eighty did not wrap onto
    // a row of their own, and a line of exactly 76 keeps its last character, the Z in column 78.
    EXPECT_EQ(TextRow(pages[0], 2), seventySix);
    EXPECT_EQ(TextRow(pages[0], 3), Padded("after"));
    EXPECT_EQ(TextRow(pages[0], 4), Padded("lf only"));
    EXPECT_EQ(TextRow(pages[0], 5).substr(0, 3), "nul");
    EXPECT_EQ(TextRow(pages[0], 6), Padded("no end"));
    EXPECT_EQ(TextRow(pages[0], 7), Padded(""));
}

TEST_F(DocumentTest, ADocumentWithLinesOfTwoHundredFiftyFiveAndMoreShowsOnceAndEnds) {
    // A reader that went back would page on for ever; the guard ends that.
    const testdrives::HangGuard guard(60);
    const std::vector<std::string> lines = LongLinedLines();
    const int pageCount = (static_cast<int>(lines.size()) + 20) / 21;
    const std::vector<Snapshot> pages =
        View(LongLinedDocument(), std::vector<Key>(pageCount, Space));
    ASSERT_EQ(pages.size(), static_cast<std::size_t>(pageCount));
    std::vector<std::string> shown, expected;
    for (const Snapshot& page : pages)
        for (int line = 1; line <= 21 && shown.size() < lines.size(); ++line)
            shown.push_back(TextRow(page, line));
    for (const std::string& line : lines)
        expected.push_back(Padded(line.substr(0, 76)));
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(TextRow(pages.back(), lines.size() % 21 + 1), Padded(""));
}

// Joins the 25 rows without separators, so a message can be searched for wherever its window
// stands on the screen.
std::string ScreenTextOf(const Snapshot& s) {
    std::string text;
    for (int row = 1; row <= 25; ++row)
        text += s.Text(1, row, 80);
    return text;
}

TEST_F(DocumentTest, OnlyARegularFileOnTheDiskIsADocumentAndOthersAreReportedAtOnce) {
    // A link off the drive, a named pipe (whose opening would wait for a
    // writer for ever), a device reached by a link and, where the test may
    // make one, a device node on the disk itself: none is a document.
    const testdrives::HangGuard guard(20);
    std::filesystem::create_symlink("/etc/passwd", drives.disk / "FROSTLIN.DOC");
    ASSERT_EQ(mkfifo((drives.disk / "PIPEWYN.DOC").c_str(), 0644), 0);
    std::filesystem::create_symlink("/dev/zero", drives.disk / "DUNELOT.DOC");
    // Caromy has no file at all and stands for the plain missing document; it must give the same
    // message as the files that exist but are refused.
    std::vector<std::string> names = {"Caromy", "Frostlin", "Pipewyn", "Dunelot"};
    // Making a device node usually needs privileges. Where that fails, the name is left out of the
    // list instead of failing the test.
    if (mknod((drives.disk / "INVOICE.DOC").c_str(), S_IFCHR | 0666, makedev(1, 5)) == 0)
        names.push_back("Invoice");
    for (const std::string& name : names) {
        const std::string message = "SORRY Can't find file: A:\\" + name + ".DOC";
        // Viewing and printing must refuse the file in the same way: one message, one Esc, and the
        // launcher screen is back. The screen is drawn anew for each round, so that before belongs
        // to that round.
        for (void (*operation)(const ShortString<8>&) : {ShowDocument, PrintDocument}) {
            ShowLauncherScreen();
            KeyScript script;
            script << Look() << Esc;
            const std::vector<Snapshot> seen = script.Run([&] { operation(ShortString<8>(name)); });
            ASSERT_EQ(seen.size(), 1u);
            EXPECT_NE(ScreenTextOf(seen[0]).find(message), std::string::npos)
                << ScreenTextOf(seen[0]);
            EXPECT_EQ(TakeSnapshot().cells, before.cells);
        }
    }
}

TEST_F(DocumentTest, ADocumentThatFailsToReadGetsItsMessageAndTessarinGoesOn) {
    // /proc/self/mem opens like any file and fails at the first read.
    StartMachine(
        [](MachineSettings& s) { std::snprintf(s.diskDir, sizeof s.diskDir, "/proc/self"); });
    ShowLauncherScreen();
    KeyScript script;
    script << Look() << Esc;
    const std::vector<Snapshot> seen = script.Run([] { DocumentViewer("A:\\MEM"); });
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_NE(ScreenTextOf(seen[0]).find("SORRY Can't read file: A:\\MEM"), std::string::npos)
        << ScreenTextOf(seen[0]);
    EXPECT_EQ(TakeSnapshot().cells, before.cells);
}

TEST_F(DocumentTest, ALinkThatStaysOnTheDiskIsTheDocumentItLeadsTo) {
    Put("TEXTS/VORTLE.TXT", "through a link\r\n");
    // The target contains "..", yet it ends inside the disk. What counts is where a link leads, so
    // a check that refused every ".." in a target would fail here.
    std::filesystem::create_symlink("TEXTS/../TEXTS/VORTLE.TXT", drives.disk / "VORTLE.DOC");
    ShowLauncherScreen();
    KeyScript script;
    script << Look() << Esc;
    const std::vector<Snapshot> pages = script.Run([] { ShowDocument("Vortle"); });
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(TextRow(pages[0], 1), Padded("through a link"));
}

TEST_F(DocumentTest, AHugeDocumentPagesAsASmallOneDoes) {
    // One line of sixteen gigabytes of zero bytes, a hole of the file: the
    // page shows its first 76 and goes on after its end. Read byte by byte
    // that took minutes; the guard ends the run long before.
    const testdrives::HangGuard guard(60);
    const std::filesystem::path big = drives.disk / "VORTLE.DOC";
    Put("VORTLE.DOC", "first\r\n");
    // The cast comes before the shift because 16 << 30 does not fit an int. The hole starts after
    // the 7 bytes of "first\r\n", so the closing text is written at offset 7 + Hole.
    constexpr off_t Hole = off_t{16} << 30;
    {
        // The mode "r+b" keeps the first line already in the file, where "wb" would empty it.
        // Closing the file before the viewer runs also writes out the buffered last line.
        std::FILE* f = std::fopen(big.c_str(), "r+b");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(fseeko(f, 7 + Hole, SEEK_SET), 0);
        std::fputs("\r\nlast\r\n", f);
        std::fclose(f);
    }
    ShowLauncherScreen();
    KeyScript script;
    script << Look() << Plain('x');
    const std::vector<Snapshot> pages = script.Run([] { ShowDocument("Vortle"); });
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(TextRow(pages[0], 1), Padded("first"));
    // Zero bytes reach the screen as they are and don't become blanks, so the row is compared with
    // 76 zero characters and not with a padded string.
    EXPECT_EQ(TextRow(pages[0], 2), std::string(76, '\0'));
    EXPECT_EQ(TextRow(pages[0], 3), Padded("last"));
    EXPECT_EQ(TextRow(pages[0], 22), Padded(std::string(21, ' ') + Prompt));
}

// A printer that keeps what reaches it and what the screen showed meanwhile.
std::string printed;
std::string screenWhilePrinting;
int printerOpenings = 0, printerClosings = 0;
const PrinterBackend CapturingPrinter{"capture", [](const char*) { return true; },
                                      [](const char*) {
                                          ++printerOpenings;
                                          screenWhilePrinting =
                                              ScreenText(31, 12, 18) + "|" +
                                              ScreenText(31, 13, 18) + "|" +
                                              std::to_string(ScreenAttribute(34, 13)) + "," +
                                              std::to_string(ScreenAttribute(31, 13));
                                          return true;
                                      },
                                      [](const char* bytes, std::size_t count) {
                                          // Bounded, for a document printed for ever.
                                          if (printed.size() < (std::size_t{1} << 24))
                                              printed.append(bytes, count);
                                          return true;
                                      },
                                      [] {
                                          ++printerClosings;
                                          return true;
                                      }};

// Gives the two empty lines at the head of a page and count numbered lines, without the form feed,
// which the callers add. PrintedPage(61, 1) is "\r\n\r\nline 61\r\n".
std::string PrintedPage(int first, int count) {
    std::string page = "\r\n\r\n";
    for (int i = first; i < first + count; ++i)
        page += "line " + std::to_string(i) + "\r\n";
    return page;
}

class PrintTest : public DocumentTest {
  protected:
    // Replaces the base SetUp, so it has to start the machine itself. The shared records are
    // cleared here because they outlive each test, and TearDown takes the backend out again so
    // that later tests don't print into it.
    void SetUp() override {
        StartMachine([](MachineSettings& s) { std::snprintf(s.printer, sizeof s.printer, "on"); });
        printed.clear();
        screenWhilePrinting.clear();
        printerOpenings = printerClosings = 0;
        SetPrinterBackend(&CapturingPrinter);
    }
    void TearDown() override { SetPrinterBackend(nullptr); }
};

TEST_F(PrintTest, SixtyLinesPrintAsAPageAFormFeedAndAnEmptyPage) {
    Put("DUNELOT.DOC", NumberedLines(60));
    ShowLauncherScreen();
    PrintDocument("Dunelot");
    // The sixtieth line fills the page and brings its form feed before the end of the document is
    // noticed. The second page therefore has just its two empty head lines and a form feed.
    EXPECT_EQ(printed, PrintedPage(1, 60) + "\f" + "\r\n\r\n" + "\f");
    // " Printing..." blinks blue on grey inside a brown margin.
    EXPECT_EQ(screenWhilePrinting, std::string(18, ' ') + "|   Printing...    |241,97");
    // One document, one job; the screen comes back without a key.
    EXPECT_EQ(printerOpenings, 1);
    EXPECT_EQ(printerClosings, 1);
    EXPECT_EQ(TakeSnapshot().cells, before.cells);
}

TEST_F(PrintTest, LongDocumentsAndEmptyOnesPrintPageByPage) {
    Put("VORTLE.DOC", NumberedLines(61));
    Put("CAROMY.DOC", "");
    ShowLauncherScreen();
    PrintDocument("Vortle");
    EXPECT_EQ(printed, PrintedPage(1, 60) + "\f" + PrintedPage(61, 1) + "\f");
    printed.clear();
    PrintDocument("Caromy");
    // An empty document prints one empty line after the two head lines, so three line ends come
    // before the form feed.
    EXPECT_EQ(printed, "\r\n\r\n\r\n\f");
}

TEST_F(PrintTest, ADocumentWithLinesOfTwoHundredFiftyFivePrintsOnceSixtyLinesAPage) {
    const testdrives::HangGuard guard(60);
    Put("VORTLE.DOC", LongLinedDocument());
    ShowLauncherScreen();
    PrintDocument("Vortle");
    std::string expected = "\r\n\r\n";
    int onPage = 0;
    for (const std::string& line : LongLinedLines()) {
        expected += line.substr(0, 255) + "\r\n";
        if (++onPage == 60) {
            expected += "\f\r\n\r\n";
            onPage = 0;
        }
    }
    expected += "\f";
    EXPECT_EQ(printed.size(), expected.size());
    EXPECT_EQ(printed, expected);
}

// The count includes the entries "." and ".." and the descriptor opendir itself uses. That surplus
// is the same at each call, so compare two counts and don't read one by itself.
int OpenDescriptors() {
    int count = 0;
    if (DIR* d = opendir("/proc/self/fd")) {
        while (readdir(d) != nullptr)
            ++count;
        closedir(d);
    }
    return count;
}

TEST_F(PrintTest, APrinterThatDoesNotAnswerPrintsNothingAndTheDocumentIsClosed) {
    StartMachine([](MachineSettings& s) { std::snprintf(s.printer, sizeof s.printer, "off"); });
    Put("PIPEWYN.DOC", NumberedLines(3));
    ShowLauncherScreen();
    const int descriptors = OpenDescriptors();
    KeyScript script;
    script << Look() << Plain('x') << Esc;
    const std::vector<Snapshot> seen = script.Run([] { PrintDocument("Pipewyn"); });
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_NE(ScreenTextOf(seen[0]).find("SORRY Printer doesn't answer (LPT1:)"),
              std::string::npos);
    EXPECT_EQ(printed, "");
    EXPECT_EQ(printerOpenings, 0);
    // The count was taken just before printing, so an equal count shows that the way out through
    // the message leaves no document open.
    EXPECT_EQ(OpenDescriptors(), descriptors);
    EXPECT_EQ(TakeSnapshot().cells, before.cells);
}

TEST_F(PrintTest, APrinterFailingHalfWayIsReportedAndTessarinGoesOn) {
    // /dev/full takes the opening and refuses every byte.
    SetPrinterBackend(nullptr);
    StartMachine(
        [](MachineSettings& s) { std::snprintf(s.printer, sizeof s.printer, "/dev/full"); });
    Put("TESSARIN.DOC", NumberedLines(3));
    ShowLauncherScreen();
    const int descriptors = OpenDescriptors();
    KeyScript script;
    script << Look() << Esc;
    std::vector<Snapshot> seen;
    const int code = ExitCodeOfCall([&] { seen = script.Run([] { PrintDocument("Tessarin"); }); });
    EXPECT_EQ(code, -1);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_NE(ScreenTextOf(seen[0]).find("SORRY Printer stopped answering (LPT1:)"),
              std::string::npos)
        << ScreenTextOf(seen[0]);
    EXPECT_EQ(OpenDescriptors(), descriptors);
    EXPECT_EQ(TakeSnapshot().cells, before.cells);
    // I/O checking must be on again after the failure, whatever state the printing code used while
    // it wrote.
    EXPECT_TRUE(IoChecking());
}

// The disk's own documents, as the build made them, read page by page in the
// viewer as a user reads them: the lines the viewer shows, trailing blanks
// taken off.
class DiskDocument : public DocumentTest {
  protected:
    std::vector<std::string> Read(const std::string& name, std::vector<std::string>& inFile) {
        const std::string file = name + ".DOC";
        // A test may read the same document several times. Linking or copying it a second time
        // would throw because the file is already there.
        if (!std::filesystem::exists(drives.disk / file)) PutProgram(file, file);
        const std::string bytes = testdrives::ReadHostFile(BuiltDisk() / file);
        for (std::size_t at = 0, end; (end = bytes.find("\r\n", at)) != std::string::npos;
             at = end + 2)
            inFile.push_back(Trimmed(bytes.substr(at, end - at)));
        ShowLauncherScreen();
        KeyScript script;
        // Presses one key per page, rounded up: 43 lines give pages 0, 1 and 2, since 2 * 21 is
        // still below 43.
        for (std::size_t page = 0; page * PageLines < inFile.size(); ++page)
            script << Look() << Space;
        const std::vector<Snapshot> pages = script.Run([&] { ShowDocument(ShortString<8>(name)); });
        std::vector<std::string> shown;
        // Collecting stops at the number of lines in the file, so the unused rows of the last page
        // don't count as empty lines of the document.
        for (const Snapshot& page : pages)
            for (int line = 1; line <= PageLines && shown.size() < inFile.size(); ++line)
                shown.push_back(Trimmed(TextRow(page, line)));
        return shown;
    }
    static std::string Trimmed(std::string text) {
        // For a text of blanks alone the search gives npos, and npos + 1 wraps to 0, so the whole
        // text is erased.
        text.erase(text.find_last_not_of(' ') + 1);
        return text;
    }
    static constexpr int PageLines = 21;
};

// The shown lines from the one with from to the one before the next with
// to, joined by single blanks, so a phrase may break across lines.
std::string Section(const std::vector<std::string>& lines, const std::string& from,
                    const std::string& to) {
    std::string text;
    bool in = false;
    for (const std::string& line : lines) {
        if (line.find(from) != std::string::npos) in = true;
        if (!in) continue;
        // The end is looked for once some text has been taken, so a first line that also contains
        // the end word doesn't close the section at once. If the start is never found, the result
        // is empty and the caller's search fails.
        if (!text.empty() && line.find(to) != std::string::npos) break;
        const std::size_t first = line.find_first_not_of(' ');
        if (first != std::string::npos) text += line.substr(first) + " ";
    }
    return text;
}

TEST_F(DiskDocument, EveryLineOfEveryDocumentShowsWholeInTheViewer) {
    for (const char* name :
         {"VORTLE", "FROSTLIN", "CAROMY", "DUNELOT", "PIPEWYN", "TESSARIN", "INVOICE"}) {
        std::vector<std::string> inFile;
        const std::vector<std::string> shown = Read(name, inFile);
        // The viewer cuts lines at 76 columns, so a document line longer than that makes the two
        // lists differ.
        EXPECT_EQ(shown, inFile) << name;
    }
}

TEST_F(DiskDocument, TheDocumentsSayWhatTheProgramsDo) {
    struct Case {
        const char* document;
        const char* section; // the line it starts at, up to the line with next
        const char* next;
        const char* says;
    };
    const Case cases[] = {
        // The words the machine's display setting takes.
        {"TESSARIN", "VPC_DISPLAY", "VPC_SPEED", "terminal, headless, sdl or window"},
        {"TESSARIN", "VPC_DISPLAY", "VPC_SPEED", "or auto (the default)"},
        // The messages' paths as Tessarin writes them.
        {"TESSARIN", "MESSAGES", "VPC_", "SORRY Can't find file: A:\\Vortle.EXE"},
        {"TESSARIN", "MESSAGES", "VPC_", "ERROR! Program may be corrupted: A:\\Vortle.EXE"},
        // Where a document is printed.
        {"TESSARIN", "Print Doc", "Help", "LPT1: is the default printer of the CUPS spooler"},
        {"TESSARIN", "Print Doc", "Help", "the file LPT1.PRN"},
        {"TESSARIN", "Print Doc", "Help", "VPC_PRINTER chooses another"},
        // A full number field, and letters entries share.
        {"VORTLE", "CURRENT SETTINGS", "WHILE A PICTURE", "the bell means the field is full"},
        {"VORTLE", "CURRENT SETTINGS", "WHILE A PICTURE",
         "first take the old digits away with Del, then type"},
        {"VORTLE", "In an open menu", "FILE", "List Set Ups and Load Set Up"},
        {"VORTLE", "In an open menu", "FILE", "press it again to step on, then Enter"},
    };
    for (const Case& c : cases) {
        // Read appends to this list and uses its size for the number of keys, so each call needs
        // an empty one.
        std::vector<std::string> inFile;
        const std::string text = Section(Read(c.document, inFile), c.section, c.next);
        EXPECT_NE(text.find(c.says), std::string::npos) << c.document << ": " << text;
    }
    // No path in Tessarin's document is one its messages cannot show.
    std::vector<std::string> inFile;
    for (const std::string& line : Read("TESSARIN", inFile))
        EXPECT_EQ(line.find("NAME.EXE"), std::string::npos) << line;
}

} // namespace
