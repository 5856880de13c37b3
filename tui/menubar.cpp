/*
 * Runs a menu bar on screen row 1 with a pull-down window under each title. The calls go in order:
 * InitMenuBar, AddMenu and AddBarItem for the contents, BuildMenuBar to prepare the window images
 * and the bar's cells, ShowMenuBar to put the bar on the screen, then RunMenuBar. RunMenuBar
 * handles keys while the pull-downs are closed and hands over to RunPullDownMenu, whose outcome
 * tells it to finish or to open a neighbour. Highlighting changes only attributes, so the text
 * must be on the screen already.
 */
#include "tui/menubar.h"

#include "platform/base/keys.h"
#include "platform/machine/keyboard.h"
#include "platform/machine/memory.h"
#include "platform/video/console.h"

namespace {

constexpr uint16_t PageParagraphs = 0x100; // display page 1 lies 4096 bytes on
constexpr uint8_t PullDownTopRow = 2;

// This range also bounds the HotKeyCounts tables: they are indexed by key - FirstHotKey only after
// a key has passed this test.
bool IsHotKey(uint8_t key) {
    return key >= FirstHotKey && key <= LastHotKey;
}

// The hot key a label or title stands for, or 0 when it has none.
uint8_t HotKeyOf(const ShortString<20>& text) {
    if (text.Empty()) return 0;
    const uint8_t key = UpperCase(static_cast<uint8_t>(text[0]));
    return IsHotKey(key) ? key : 0;
}

void CountHotKey(uint8_t (&counts)[HotKeyRange], const ShortString<20>& text) {
    if (const uint8_t key = HotKeyOf(text)) ++counts[key - FirstHotKey];
}

uint8_t HotKeyCount(const uint8_t (&counts)[HotKeyRange], uint8_t key) {
    return IsHotKey(key) ? counts[key - FirstHotKey] : 0;
}

MenuItem* EntryAt(PullDownMenu& menu, int n) {
    if (menu.items == nullptr) return nullptr;
    return static_cast<MenuItem*>(ItemAt(*menu.items, n));
}

PullDownMenu* MenuAt(MenuBar& bar, int n) {
    if (bar.menus == nullptr) return nullptr;
    return static_cast<PullDownMenu*>(ItemAt(*bar.menus, n));
}

// The owner of a hot key among count entries numbered 1 to count: with a
// single owner the first one, with several the next one after current
// (wrapping), so that repeated presses step through them. 0 when none.
template <typename KeyOf>
int FindHotKeyOwner(uint8_t key, int owners, int current, int count, KeyOf keyOf) {
    if (owners == 1) {
        for (int i = 1; i <= count; ++i)
            if (keyOf(i) == key) return i;
        return 0;
    }
    // With count 4, current 4 and owners 1 and 4, step 1 gives (4 - 1 + 1) % 4 + 1 = 1, so entry 1
    // is next. The last step comes back to current itself.
    for (int step = 1; step <= count; ++step) {
        const int i = (current - 1 + step) % count + 1;
        if (keyOf(i) == key) return i;
    }
    return 0;
}

int Previous(int current, int count) {
    return current - 1 < 1 ? count : current - 1;
}
int Next(int current, int count) {
    return current + 1 > count ? 1 : current + 1;
}

// The old entry must be unhighlighted before currentItem changes, or its row would be lost and two
// entries would stay highlighted.
void MoveHighlight(PullDownMenu& menu, int to) {
    UnhighlightItem(menu.currentItem, menu);
    menu.currentItem = static_cast<uint8_t>(to);
    HighlightItem(menu.currentItem, menu);
}

int16_t CurrentCode(PullDownMenu& menu) {
    const MenuItem* entry = EntryAt(menu, menu.currentItem);
    return entry != nullptr ? entry->commandCode : 0;
}

// The labels from the interior's top left, their first letters in the hot-key
// attribute.
void DrawEntries(PullDownMenu& menu) {
    const WindowOrigin origin = TextWindowOrigin();
    const uint8_t left = static_cast<uint8_t>(origin.column + 1);
    const uint8_t top = origin.row;
    int row = top + 1;
    if (menu.items != nullptr) {
        for (auto* entry = static_cast<const MenuItem*>(FirstItem(*menu.items)); entry != nullptr;
             entry = static_cast<const MenuItem*>(NextItem(*menu.items)))
            WriteStringAt(entry->label, left, static_cast<uint8_t>(row++), menu.NormalAttr);
    }
    // Comes after the labels, which are written wholly in NormalAttr.
    SetColumnAttribute(left, static_cast<uint8_t>(top + 1), static_cast<uint8_t>(menu.itemCount),
                       menu.HotKeyAttr);
}

} // namespace

void InitPullDownMenu(const String255& title, uint8_t column, uint8_t normalAttr,
                      uint8_t highlightAttr, uint8_t hotKeyAttr, uint8_t highlightHotKeyAttr,
                      PullDownMenu& menu) {
    menu = PullDownMenu{};
    menu.title = title;
    menu.column = column;
    menu.itemCount = 0;
    menu.currentItem = 1;
    menu.labelWidth = 0;
    menu.NormalAttr = normalAttr;
    menu.HighlightAttr = highlightAttr;
    menu.HotKeyAttr = hotKeyAttr;
    menu.HighlightHotKeyAttr = highlightHotKeyAttr;
    CreateList(menu.items, sizeof(MenuItem));
}

void AddMenuItem(const String255& label, int16_t commandCode, PullDownMenu& menu) {
    // Without a list the label is dropped and itemCount stays as it is, so itemCount matches the
    // number of stored entries.
    if (menu.items == nullptr) return;
    MenuItem item{label, commandCode};
    CountHotKey(menu.HotKeyCounts, item.label);
    if (item.label.Length() > menu.labelWidth)
        menu.labelWidth = static_cast<uint8_t>(item.label.Length());
    ++menu.itemCount;
    AppendItem(*menu.items, &item);
}

void BuildPullDownImage(int16_t textColour, int16_t backgroundColour, int16_t frameColour,
                        PullDownMenu& menu) {
    // A monochrome adapter has no second page: the pull-down is drawn, and
    // at once hidden again, on the visible one.
    const bool offScreen = StartupTextMode() != MonoTextMode;
    // Moves drawing to page 1, out of sight. The same amount is subtracted at the end whether or
    // not the window opened; otherwise later output would go to the wrong page.
    if (offScreen) Kit.VideoSegment = static_cast<uint16_t>(Kit.VideoSegment + PageParagraphs);
    bool ok = false;
    // The size comes from the entries added so far, so they must all be in place before this call.
    // A widest label of 8 and 5 entries give a window 14 wide and 7 high, two of the rows being
    // the frame.
    OpenWindow(menu.column, PullDownTopRow, static_cast<uint8_t>(menu.labelWidth + 6),
               static_cast<uint8_t>(menu.itemCount + 2), SingleFrame, textColour, backgroundColour,
               frameColour, ok, menu);
    // Without its buffers the pull-down has nothing to record its image in:
    // drawing it anyway would leave it on the screen of a monochrome adapter.
    if (ok) {
        DrawEntries(menu);
        HideWindow(menu);
    }
    if (offScreen) Kit.VideoSegment = static_cast<uint16_t>(Kit.VideoSegment - PageParagraphs);
}

// Entry 1 is on screen row 3, under the bar on row 1 and the frame's top edge on row 2. The width
// is labelWidth and not the entry's own length, so the highlight is equally long on every entry.
void HighlightItem(uint8_t entry, const PullDownMenu& menu) {
    const uint8_t row = static_cast<uint8_t>(entry + 2);
    SetAreaAttribute(static_cast<uint8_t>(menu.column + 2), row, 2, 1, menu.HighlightHotKeyAttr);
    SetAreaAttribute(static_cast<uint8_t>(menu.column + 4), row, menu.labelWidth, 1,
                     menu.HighlightAttr);
}

void UnhighlightItem(uint8_t entry, const PullDownMenu& menu) {
    const uint8_t row = static_cast<uint8_t>(entry + 2);
    SetAreaAttribute(static_cast<uint8_t>(menu.column + 2), row, 2, 1, menu.HotKeyAttr);
    SetAreaAttribute(static_cast<uint8_t>(menu.column + 4), row, menu.labelWidth, 1,
                     menu.NormalAttr);
}

// The first area takes the blank before the title and its first letter, the second the other
// letters and one blank after them. For column 10 and a title of 4 letters, the letters stand in
// columns 13 to 16 and the areas are 12 to 13 and 14 to 17.
void HighlightTitle(const PullDownMenu& menu) {
    SetAreaAttribute(static_cast<uint8_t>(menu.column + 2), 1, 2, 1, menu.HighlightHotKeyAttr);
    SetAreaAttribute(static_cast<uint8_t>(menu.column + 4), 1,
                     static_cast<uint8_t>(menu.title.Length()), 1, menu.HighlightAttr);
}

void UnhighlightTitle(const PullDownMenu& menu) {
    SetAreaAttribute(static_cast<uint8_t>(menu.column + 2), 1, 2, 1, menu.HotKeyAttr);
    SetAreaAttribute(static_cast<uint8_t>(menu.column + 4), 1,
                     static_cast<uint8_t>(menu.title.Length()), 1, menu.NormalAttr);
}

// Shows the prepared window, handles keys until an outcome is set, and hides the window again. The
// command code stays 0 unless the outcome is Chosen. currentItem is kept in the menu, so the next
// opening starts on the entry last highlighted.
void RunPullDownMenu(int16_t& commandCode, MenuOutcome& outcome, PullDownMenu& menu) {
    const int count = menu.itemCount;
    commandCode = 0;
    outcome = StillOpen;
    ShowWindow(menu);
    // A pull-down without entries opens as an empty frame; only leaving it works.
    if (count > 0) HighlightItem(menu.currentItem, menu);
    while (outcome == StillOpen) {
        const uint8_t key = UpperCase(ReadKey());
        if (key == 0) {
            // An extended key arrives as 0 followed by its scan code, so the second read is needed
            // even for keys that are then ignored.
            const uint8_t scan = ReadKey();
            if (count > 0 && scan == ScanDown) {
                MoveHighlight(menu, Next(menu.currentItem, count));
            } else if (count > 0 && (scan == ScanUp || scan == ScanShiftTab)) {
                MoveHighlight(menu, Previous(menu.currentItem, count));
            } else if (scan == ScanLeft) {
                outcome = MoveLeft;
            } else if (scan == ScanRight) {
                outcome = MoveRight;
            }
        } else if (key == KeyTab) {
            if (count > 0) MoveHighlight(menu, Next(menu.currentItem, count));
        } else if (key == KeyEnter || key == KeySpace) {
            outcome = Chosen;
            // In an empty pull-down CurrentCode finds no entry, so the outcome is Chosen with code
            // 0.
            commandCode = CurrentCode(menu);
        } else if (key == KeyEsc) {
            outcome = Cancelled;
        } else if (const uint8_t owners = HotKeyCount(menu.HotKeyCounts, key)) {
            const int owner = FindHotKeyOwner(key, owners, menu.currentItem, count, [&menu](int i) {
                const MenuItem* entry = EntryAt(menu, i);
                return entry != nullptr ? HotKeyOf(entry->label) : 0;
            });
            if (owner == 0) continue;
            MoveHighlight(menu, owner);
            // A letter with one owner chooses it at once. With several owners it only moves the
            // highlight, and Enter or Space makes the choice.
            if (owners == 1) {
                outcome = Chosen;
                commandCode = CurrentCode(menu);
            }
        }
    }
    if (count > 0) UnhighlightItem(menu.currentItem, menu);
    HideWindow(menu);
}

void InitMenuBar(int16_t textColour, int16_t backgroundColour, int16_t frameColour,
                 int16_t highlightBackground, int16_t hotKeyColour, MenuBar& bar) {
    bar = MenuBar{};
    bar.menuCount = 0;
    bar.currentMenu = 1;
    // An attribute byte holds the background in its high four bits and the foreground in the low
    // four: background 1 with text 15 gives 1 * 16 + 15 = 31.
    bar.HighlightHotKeyAttr = static_cast<uint8_t>(highlightBackground * 16 + hotKeyColour);
    bar.HighlightAttr = static_cast<uint8_t>(highlightBackground * 16 + textColour);
    bar.NormalAttr = static_cast<uint8_t>(backgroundColour * 16 + textColour);
    bar.HotKeyAttr = static_cast<uint8_t>(backgroundColour * 16 + hotKeyColour);
    bar.textColour = textColour;
    bar.backgroundColour = backgroundColour;
    bar.frameColour = frameColour;
    for (ScreenCell& cell : bar.BarLine)
        cell = {' ', bar.NormalAttr};
    CreateList(bar.menus, sizeof(PullDownMenu));
}

// The number returned counts from 1 and is what AddBarItem expects. AppendItem copies the local
// record's bytes, including the pointer to its entry list, so the stored menu takes over that
// list. Later changes must go to the stored copy, which MenuAt finds.
void AddMenu(const String255& title, uint8_t column, int16_t& number, MenuBar& bar) {
    ++bar.menuCount;
    number = bar.menuCount;
    PullDownMenu menu;
    InitPullDownMenu(title, column, bar.NormalAttr, bar.HighlightAttr, bar.HotKeyAttr,
                     bar.HighlightHotKeyAttr, menu);
    CountHotKey(bar.HotKeyCounts, menu.title);
    if (bar.menus != nullptr) AppendItem(*bar.menus, &menu);
}

void AddBarItem(int16_t menuNumber, const String255& label, int16_t commandCode, MenuBar& bar) {
    if (PullDownMenu* menu = MenuAt(bar, menuNumber)) AddMenuItem(label, commandCode, *menu);
}

void BuildMenuBar(MenuBar& bar) {
    for (int n = 1; n <= bar.menuCount; ++n) {
        PullDownMenu* menu = MenuAt(bar, n);
        if (menu == nullptr) continue;
        BuildPullDownImage(bar.textColour, bar.backgroundColour, bar.frameColour, *menu);
        // BarLine holds the 80 cells of row 1; a title reaching past them is cut there.
        const int first = menu->column + 2; // cell of screen column column + 3
        if (first >= 0 && first < ScreenColumns) bar.BarLine[first].attribute = bar.HotKeyAttr;
        for (std::size_t i = 0; i < menu->title.Length(); ++i) {
            const std::size_t cell = first + i;
            if (cell < ScreenColumns) bar.BarLine[cell].character = menu->title[i];
        }
    }
}

void ShowMenuBar(const MenuBar& bar) {
    // One move of the whole row, without waiting for retraces.
    for (int i = 0; i < ScreenColumns; ++i) {
        // A text cell is two bytes, character first: cell 12 goes to offsets 24 and 25.
        PokeByte(Kit.VideoSegment, static_cast<uint16_t>(i * 2), bar.BarLine[i].character);
        PokeByte(Kit.VideoSegment, static_cast<uint16_t>(i * 2 + 1), bar.BarLine[i].attribute);
    }
}

// Returns the chosen entry's command code, or 0 when the user cancels. A caller cannot tell a
// cancel from an entry whose own code is 0. currentMenu is kept in the bar, so the next run starts
// on the same title.
int16_t RunMenuBar(MenuBar& bar) {
    const int count = bar.menuCount;
    PullDownMenu* menu = MenuAt(bar, bar.currentMenu);
    // A bar without titles has nothing to offer.
    if (count < 1 || menu == nullptr) return 0;
    MenuOutcome state = StillOpen;
    int16_t code = 0;
    // Captures menu by reference, so the loop works on the new title's pull-down afterwards.
    // Callers pass n from 1 to count, for which MenuAt finds a menu.
    auto moveTo = [&](int n) {
        UnhighlightTitle(*menu);
        bar.currentMenu = static_cast<int16_t>(n);
        menu = MenuAt(bar, n);
        HighlightTitle(*menu);
    };
    HighlightTitle(*menu);
    while (state != Chosen && state != Cancelled) {
        if (state == MoveLeft || state == MoveRight) {
            // A pull-down left with the Left or Right key closes itself, and its neighbour opens
            // here without another key. With 3 titles, Right in the third gives Next(3, 3) = 1.
            // The new outcome goes into state, so holding the key walks along the bar.
            moveTo(state == MoveLeft ? Previous(bar.currentMenu, count)
                                     : Next(bar.currentMenu, count));
            RunPullDownMenu(code, state, *menu);
            continue;
        }
        const uint8_t key = UpperCase(ReadKey());
        if (key == 0) {
            const uint8_t scan = ReadKey();
            if (scan == ScanDown) {
                // If Esc closes the pull-down, state becomes Cancelled and the loop ends too: one
                // Esc leaves the whole menu, not just the window.
                RunPullDownMenu(code, state, *menu);
            } else if (scan == ScanLeft || scan == ScanShiftTab) {
                moveTo(Previous(bar.currentMenu, count));
            } else if (scan == ScanRight) {
                moveTo(Next(bar.currentMenu, count));
            }
        } else if (key == KeyTab) {
            moveTo(Next(bar.currentMenu, count));
        } else if (key == KeyEnter || key == KeySpace) {
            RunPullDownMenu(code, state, *menu);
        } else if (key == KeyEsc) {
            state = Cancelled;
        } else if (const uint8_t owners = HotKeyCount(bar.HotKeyCounts, key)) {
            const int owner = FindHotKeyOwner(key, owners, bar.currentMenu, count, [&bar](int i) {
                const PullDownMenu* m = MenuAt(bar, i);
                return m != nullptr ? HotKeyOf(m->title) : 0;
            });
            if (owner == 0) continue;
            moveTo(owner);
            // Only a title that alone owns its letter opens at once; titles sharing a letter are
            // just stepped through.
            if (owners == 1) RunPullDownMenu(code, state, *menu);
        }
    }
    const int16_t result = state == Chosen ? code : 0;
    UnhighlightTitle(*menu);
    return result;
}
