/*
 * Tests a menu bar with pull-downs, from building it to the code of the entry chosen. BuildBar
 * turns a table of titles and entries into a bar and shows it. The tests then queue keys, or run a
 * KeyScript whose Look steps take snapshots while RunMenuBar is at work, since a pull-down is gone
 * from the screen by the time it returns. The last key must make RunMenuBar return. A bar
 * remembers its last choice from run to run, so a test that expects the first title needs a new
 * bar.
 */
#include "tui/menubar.h"

#include <deque>
#include <vector>

#include "kit_test.h"

namespace {

struct MenuEntry {
    const char* label;
    int16_t code;
};
struct MenuTitle {
    const char* title;
    uint8_t column;
    std::vector<MenuEntry> entries;
};

// First letters matter to the key tests: L starts two File entries, R two Color entries and W two
// Help entries, while G and Q have one owner in File and D one in Numbers.
const std::vector<MenuTitle> VortleMenus = {
    {"File",
     5,
     {{"AutoCycle", 101},
      {"GO!", 102},
      {"List Set Ups", 103},
      {"Save Set Up", 104},
      {"Load Set Up", 105},
      {"QUIT", 199}}},
    {"Color",
     20,
     {{"Table", 301},
      {"Green Tbl", 302},
      {"Magenta Tbl", 303},
      {"Brown Tbl", 304},
      {"Blue Tbl", 305},
      {"Red Tbl", 306},
      {"Multi Tbl", 307},
      {"Palette", 308},
      {"Background", 309},
      {"Reset", 310}}},
    {"Numbers",
     35,
     {{"Edit All", 401},
      {"Average", 402},
      {"Echo", 403},
      {"Straight", 404},
      {"no. Steps", 405},
      {"no. Vortles", 406},
      {"Delay Factor", 407}}},
    {"Help", 50, {{"Who", 501}, {"What", 502}, {"How", 503}}},
};

// Bars live for the whole run, as the programs keep theirs in a static
// record; every bar a test builds stays here, in storage that is never
// destroyed, so the leak checker still sees their lists and windows.
std::deque<MenuBar>& bars = *new std::deque<MenuBar>;

MenuBar& BuildBar(const std::vector<MenuTitle>& titles) {
    MenuBar& bar = bars.emplace_back();
    InitMenuBar(14, 2, 14, 1, 15, bar);
    for (const MenuTitle& t : titles) {
        int16_t number = 0;
        // AddMenu hands back the menu's number, which AddBarItem needs to attach the entries to
        // it.
        AddMenu(t.title, t.column, number, bar);
        for (const MenuEntry& e : t.entries)
            AddBarItem(number, e.label, e.code, bar);
    }
    // Entries go in before the build, which draws the pull-downs, and the bar is shown last on the
    // full screen.
    BuildMenuBar(bar);
    ResetScreenWindow();
    ShowMenuBar(bar);
    return bar;
}

class MenuBarTest : public KitTest {
  protected:
    MenuBar& Vortle() { return BuildBar(VortleMenus); }
};

TEST_F(MenuBarTest, AttributesComeFromTheBarColours) {
    MenuBar& bar = Vortle();
    // Each attribute is background times 16 plus foreground: 14 on 2 gives 0x2E and 14 on 1 gives
    // 0x1E, with 15 as the hot keys' foreground.
    EXPECT_EQ(bar.NormalAttr, 0x2E);
    EXPECT_EQ(bar.HighlightAttr, 0x1E);
    EXPECT_EQ(bar.HotKeyAttr, 0x2F);
    EXPECT_EQ(bar.HighlightHotKeyAttr, 0x1F);
    EXPECT_EQ(bar.menuCount, 4);
}

TEST_F(MenuBarTest, BarShowsTheTitlesAtRestOnRowOne) {
    Vortle();
    // A title's text starts three columns right of its menu's column: File has column 5 and begins
    // at 8, Color 20 and 23.
    EXPECT_EQ(ScreenText(1, 1, 60), "       File           Color          Numbers        Help    ");
    // The hot keys F and C stand out; everything else is the bar's colour.
    EXPECT_EQ(ScreenAttributes(6, 1, 4), "2E 2E 2F 2E");
    EXPECT_EQ(ScreenAttributes(22, 1, 3), "2E 2F 2E");
    EXPECT_EQ(ScreenAttribute(1, 1), 0x2E);
    EXPECT_EQ(ScreenAttribute(80, 1), 0x2E);
}

TEST_F(MenuBarTest, PullDownsAreDrawnOutOfSight) {
    const std::string page1Before(reinterpret_cast<const char*>(TextCell(1, 1, 1)), 4000);
    const std::string before = ScreenDump();
    // The bar is built by hand because BuildBar would also show it and so change the screen.
    MenuBar& bar = bars.emplace_back();
    InitMenuBar(14, 2, 14, 1, 15, bar);
    int16_t number = 0;
    AddMenu("File", 5, number, bar);
    AddBarItem(number, "AutoCycle", 101, bar);
    BuildMenuBar(bar);
    EXPECT_EQ(ScreenDump(), before);
    EXPECT_EQ(Kit.VideoSegment, 0xB800);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(TextCell(1, 1, 1)), 4000), page1Before);
}

TEST_F(MenuBarTest, FileMenuOpensUnderItsTitle) {
    MenuBar& bar = Vortle();
    const std::string closed = ScreenDump();
    int16_t code = -1;
    KeyScript script;
    script << Down << Look() << Esc;
    const auto looks = script.Run([&] { code = RunMenuBar(bar); });
    ASSERT_EQ(looks.size(), 1u);
    // In this snapshot the title's highlight covers columns 7 to 12: the blank before File, the
    // four letters and the blank after. The leading blank shares the hot key's 1F.
    const Snapshot& s = looks[0];

    // The title highlighted, with the blank before it.
    EXPECT_EQ(s.Attributes(6, 1, 8), "2E 1F 1F 1E 1E 1E 1E 2E");

    // Window columns 5 to 22, rows 2 to 9, single frame at 6 and 21.
    EXPECT_EQ(s.Text(5, 2, 18), " \xDA" + std::string(14, '\xC4') + "\xBF ");
    EXPECT_EQ(s.Text(5, 5, 2), " \xB3");
    EXPECT_EQ(s.Text(5, 9, 18), " \xC0" + std::string(14, '\xC4') + "\xD9 ");
    // Six entries and two frame lines give the eight rows. Each is 18 wide: blank, frame, 14 inner
    // cells, frame, blank, where 14 is the 12 characters of List Set Ups plus a blank on either
    // side.
    for (int row = 2; row <= 9; ++row) {
        EXPECT_EQ(s.Attribute(5, row), 0x2E);
        EXPECT_EQ(s.Attributes(22, row, 2), "2E 07");
    }
    EXPECT_EQ(s.Attribute(5, 10), 0x07);

    // Labels at column 8, rows 3 to 8; the first entry highlighted.
    const char* labels[] = {"AutoCycle",   "GO!",         "List Set Ups",
                            "Save Set Up", "Load Set Up", "QUIT"};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(s.Text(8, 3 + i, 12).find(labels[i]), 0u) << i;
    EXPECT_EQ(s.Attributes(7, 3, 14), "1F 1F 1E 1E 1E 1E 1E 1E 1E 1E 1E 1E 1E 1E");
    EXPECT_EQ(s.Attributes(8, 4, 2), "2F 2E");
    EXPECT_EQ(s.Attribute(20, 8), 0x2E);

    // Esc: nothing chosen, the screen back and the title at rest.
    EXPECT_EQ(code, 0);
    EXPECT_EQ(ScreenDump(), closed);
    EXPECT_EQ(ScreenAttributes(8, 1, 5), "2F 2E 2E 2E 2E");
    EXPECT_EQ(ScreenAttribute(8, 4), 0x07);
}

TEST_F(MenuBarTest, HighlightFollowsTheArrowsInsideAPullDown) {
    MenuBar& bar = Vortle();
    KeyScript script;
    script << Enter << Down << Look() << Up << Up << Look() << Esc;
    const auto looks = script.Run([&] { RunMenuBar(bar); });
    ASSERT_EQ(looks.size(), 2u);
    // Column 9 is a label's second letter, which shows the plain colours; column 8 holds the hot
    // key and reads 2F even at rest.
    EXPECT_EQ(looks[0].Attribute(9, 4), 0x1E);
    EXPECT_EQ(looks[0].Attribute(9, 3), 0x2E);
    EXPECT_EQ(looks[0].Attribute(8, 3), 0x2F);
    // Up from the first entry wraps to QUIT.
    EXPECT_EQ(looks[1].Attribute(9, 8), 0x1E);
    EXPECT_EQ(looks[1].Attribute(9, 4), 0x2E);
}

struct RunCase {
    const char* name;
    std::vector<Key> keys;
    int16_t code;
};

TEST_F(MenuBarTest, KeysChooseTheirEntry) {
    // A letter with one owner chooses its entry at once; a shared one only steps to the next owner
    // after the highlight and waits for Enter. From AutoCycle, L goes to List Set Ups (103), a
    // second L to Load Set Up (105), a third back to 103.
    const RunCase cases[] = {
        {"Down opens, Enter chooses", {Down, Enter}, 101},
        {"Enter opens", {Enter, Enter}, 101},
        {"Space opens and chooses", {Space, Space}, 101},
        {"one owner chooses at once", {Enter, Plain('G')}, 102},
        {"lower-case letter as its hot key", {Enter, Plain('q')}, 199},
        {"two owners: the first press steps", {Enter, Plain('L'), Enter}, 103},
        {"two owners: the second press steps on", {Enter, Plain('L'), Plain('l'), Enter}, 105},
        {"two owners: stepping wraps", {Enter, Plain('L'), Plain('L'), Plain('L'), Enter}, 103},
        {"two owners starting on one of them", {Plain('H'), Plain('W'), Enter}, 502},
        {"and back to it", {Plain('H'), Plain('W'), Plain('W'), Enter}, 501},
        {"title hot key opens its pull-down", {Plain('n'), Plain('D')}, 407},
        {"Down and Up", {Enter, Down, Down, Up, Enter}, 102},
        {"Tab as Down", {Enter, Tab, Enter}, 102},
        {"Up from the first to the last", {Enter, Up, Enter}, 199},
        {"Shift+Tab as Up", {Enter, ShiftTab, Enter}, 199},
        {"Down from the last to the first", {Enter, Up, Down, Enter}, 101},
        {"Left in the first opens the last", {Enter, Left, Enter}, 501},
        {"Right in the last opens the first", {Plain('H'), Right, Enter}, 101},
        {"Right opens the neighbour", {Enter, Right, Down, Enter}, 302},
        {"Right on the bar", {Right, Right, Enter, Enter}, 401},
        {"Tab on the bar", {Tab, Enter, Enter}, 301},
        {"Left on the bar wraps", {Left, Down, Enter}, 501},
        {"Shift+Tab on the bar", {ShiftTab, Enter, Enter}, 501},
        {"Up on the bar does nothing", {Up, Enter, Enter}, 101},
        {"Esc on the bar", {Esc}, 0},
        {"Esc in a pull-down", {Enter, Down, Esc}, 0},
        {"letters no one owns", {Plain('x'), Enter, Plain('z'), Plain('['), Enter}, 101},
        {"other extended keys", {Extended(ScanF1), Enter, Extended(ScanPgDn), Enter}, 101},
    };
    for (const RunCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new machine and a new bar, for a bar used before would start on its
        // last choice.
        StartTestMachine();
        Kit = KitSettings{};
        MenuBar& bar = Vortle();
        Press(c.keys);
        const uint32_t bells = Bells();
        EXPECT_EQ(RunMenuBar(bar), c.code);
        EXPECT_FALSE(KeyWaiting());
        EXPECT_EQ(Bells(), bells);
    }
}

TEST_F(MenuBarTest, NextRunStartsOnTheTitleAndEntryChosenLast) {
    MenuBar& bar = Vortle();
    // C opens Color, R steps to Red Tbl because Reset shares the letter, and Enter chooses it.
    Press({Plain('C'), Plain('R'), Enter});
    EXPECT_EQ(RunMenuBar(bar), 306);
    // Column 22 is the blank before Color. Once the title has been highlighted and put back to
    // rest, that blank carries the hot key's 2F, while on a bar never run it reads 2E.
    EXPECT_EQ(ScreenAttribute(22, 1), 0x2F);
    EXPECT_EQ(ScreenAttribute(24, 1), 0x2E);

    KeyScript script;
    // The look is taken before a key opens anything; then Enter opens Color on Red Tbl and the
    // second Enter takes it again.
    script << Look() << Enter << Enter;
    int16_t code = 0;
    const auto looks = script.Run([&] { code = RunMenuBar(bar); });
    EXPECT_EQ(looks[0].Attribute(23, 1), 0x1F);
    EXPECT_EQ(looks[0].Attribute(24, 1), 0x1E);
    EXPECT_EQ(looks[0].Attribute(9, 1), 0x2E);
    EXPECT_EQ(code, 306);
}

TEST_F(MenuBarTest, LabelsStartingWithABlankOrBracketHaveNoHotKey) {
    MenuBar& bar = BuildBar({{"Misc", 1, {{" Blank", 11}, {"[Box]", 12}, {"Zed", 13}}}});
    const PullDownMenu* menu = static_cast<PullDownMenu*>(ItemAt(*bar.menus, 1));
    int counted = 0;
    for (uint8_t count : menu->HotKeyCounts)
        counted += count;
    EXPECT_EQ(counted, 1);
    EXPECT_EQ(menu->HotKeyCounts['Z' - FirstHotKey], 1);
    // The pull-down opens on the blank entry; the bracket and both letters b do nothing, so Down
    // alone brings the highlight to [Box] and Enter gives 12.
    Press({Enter, Plain('['), Plain('B'), Down, Plain('b'), Enter});
    EXPECT_EQ(RunMenuBar(bar), 12);
    Press({Enter, Plain('z')});
    EXPECT_EQ(RunMenuBar(bar), 13);
}

TEST_F(MenuBarTest, TitlesSharingALetterStepWithoutOpening) {
    MenuBar& bar = BuildBar(
        {{"Alpha", 1, {{"One", 1}}}, {"Apple", 10, {{"Two", 2}}}, {"Beta", 20, {{"Three", 3}}}});
    KeyScript script;
    script << Plain('a') << Look() << Plain('A') << Look() << Enter << Enter;
    int16_t code = 0;
    const auto looks = script.Run([&] { code = RunMenuBar(bar); });
    ASSERT_EQ(looks.size(), 2u);
    EXPECT_EQ(looks[0].Attribute(14, 1), 0x1E); // Apple highlighted
    EXPECT_EQ(looks[0].Attribute(5, 1), 0x2E);
    // Apple's pull-down would have its frame at column 11, one right of its menu's column.
    EXPECT_EQ(looks[0].Text(11, 3, 3), "   "); // and nothing opened
    EXPECT_EQ(looks[1].Attribute(5, 1), 0x1E); // back on Alpha
    EXPECT_EQ(code, 1);
}

TEST_F(MenuBarTest, MonochromeScreenBuildsOnTheVisiblePageAndRestoresIt) {
    StartTestMachine([](MachineSettings& s) { s.adapter = Adapter::Mono; });
    // The test machine was changed after SetUp, so the kit has to find its video segment again.
    InitVideoSegment();
    const std::string before = ScreenDump();
    MenuBar& bar = Vortle();
    EXPECT_EQ(Kit.VideoSegment, 0xB000);
    EXPECT_EQ(ScreenText(8, 1, 4), "File");
    // The dump is compared from offset 81 on, past row one, where the bar itself is.
    EXPECT_EQ(ScreenDump().substr(81), before.substr(81));
    Press({Enter, Plain('Q')});
    EXPECT_EQ(RunMenuBar(bar), 199);
}

} // namespace
