// The pull-down menu bar on row 1. Each title owns a pull-down of labelled
// entries with command codes; RunMenuBar walks the bar and the pull-downs
// with the arrows, Tab and first-letter hot keys and returns the code of the
// chosen entry, or 0 when the user leaves with Esc.
//
// Built once: InitMenuBar, AddMenu and AddBarItem (every entry of a menu
// before BuildMenuBar), BuildMenuBar; then ShowMenuBar whenever row 1 has
// to be drawn, and RunMenuBar as often as needed. BuildMenuBar draws every
// pull-down out of sight and records its image, so menus appear at once.
#pragma once

#include <cstdint>

#include "platform/base/shortstring.h"
#include "tui/itemlist.h"
#include "tui/screen.h"
#include "tui/window.h"

// Hot keys are the character codes 33 to 90 (after upper-casing).
constexpr int FirstHotKey = 33;
constexpr int LastHotKey = 90;
constexpr int HotKeyRange = LastHotKey - FirstHotKey + 1;

struct MenuItem {
    ShortString<20> label; // its first character, upper-cased, is the hot key
    int16_t commandCode;   // non-zero
};

enum MenuOutcome : uint8_t {
    MoveLeft = 0,
    MoveRight = 1,
    Chosen = 2,
    Cancelled = 3,
    StillOpen = 4,
};

// A pull-down is a window whose size follows from its entries; its column is
// the title's column.
struct PullDownMenu : PopupWindow {
    // The fields the kit's users know by name: the hot-key counts and the attributes.
    uint8_t HotKeyCounts[HotKeyRange];
    uint8_t HighlightAttr;
    uint8_t NormalAttr;
    uint8_t HighlightHotKeyAttr;
    uint8_t HotKeyAttr;

    // The pull-down's own working fields.
    ShortString<20> title;
    ItemList* items; // of MenuItem
    int16_t itemCount;
    uint8_t currentItem; // highlighted when the pull-down opens, kept between openings
    uint8_t labelWidth;  // longest label; the window is labelWidth + 6 wide
};

// Of its base the bar uses the hot-key counts of the titles, the four
// attributes and the window colours all its pull-downs share.
struct MenuBar : PullDownMenu {
    // The field the kit's users know by name.
    ScreenCell BarLine[80];

    // The bar's own working fields.
    ItemList* menus; // whole PullDownMenu records, worked on in place
    int16_t menuCount;
    int16_t currentMenu; // highlighted when RunMenuBar starts, kept between runs
};

void InitMenuBar(int16_t textColour, int16_t backgroundColour, int16_t frameColour,
                 int16_t highlightBackground, int16_t hotKeyColour, MenuBar& bar);
void AddMenu(const String255& title, uint8_t column, int16_t& number, MenuBar& bar);
void AddBarItem(int16_t menuNumber, const String255& label, int16_t commandCode, MenuBar& bar);
void BuildMenuBar(MenuBar& bar);
void ShowMenuBar(const MenuBar& bar);
int16_t RunMenuBar(MenuBar& bar);

void InitPullDownMenu(const String255& title, uint8_t column, uint8_t normalAttr,
                      uint8_t highlightAttr, uint8_t hotKeyAttr, uint8_t highlightHotKeyAttr,
                      PullDownMenu& menu);
void AddMenuItem(const String255& label, int16_t commandCode, PullDownMenu& menu);
void BuildPullDownImage(int16_t textColour, int16_t backgroundColour, int16_t frameColour,
                        PullDownMenu& menu);
void RunPullDownMenu(int16_t& commandCode, MenuOutcome& outcome, PullDownMenu& menu);
void HighlightItem(uint8_t entry, const PullDownMenu& menu);
void UnhighlightItem(uint8_t entry, const PullDownMenu& menu);
void HighlightTitle(const PullDownMenu& menu);
void UnhighlightTitle(const PullDownMenu& menu);
