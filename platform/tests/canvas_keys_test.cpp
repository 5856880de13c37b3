// The page's key events (KeyboardEvent.code and .key) as the PC keyboard
// would have given them.
#include "platform/display/canvas/inner/keys.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

// One row of the table: the event as the browser gives it, and the key expected from it. A failed
// case is reported by its label.
struct Pressed {
    const char* what;
    const char* code; // the physical key
    const char* key;  // what the user's layout gives
    CanvasModifiers modifiers;
    CanvasKeyKind kind;
    // Scan code in the high byte, character in the low one: 0x1E61 is scan code 1E with 'a' (61).
    // Rows of a kind other than Word expect 0.
    uint16_t word;
};

// GoogleTest finds this by argument-dependent lookup and shows a failing row by its label; without
// it the struct would be printed as raw bytes.
void PrintTo(const Pressed& p, std::ostream* out) {
    *out << p.what;
}

constexpr CanvasKeyKind Word = CanvasKeyKind::Word;
// No modifiers held. This is not CanvasKeyKind::None, which the rows therefore spell out in full.
constexpr CanvasModifiers None{};
constexpr CanvasModifiers Shift{.shift = true};
constexpr CanvasModifiers Ctrl{.ctrl = true};
constexpr CanvasModifiers Alt{.alt = true};
// Ctrl and alt are set here too, so altGraph is what tells a typed character from a Ctrl or Alt
// combination.
constexpr CanvasModifiers AltGr{.ctrl = true, .alt = true, .altGraph = true};

// A typed letter takes its scan code from the physical key and its low byte from the layout: the Q
// key giving a is 1061. With Alt the scan code follows the letter instead, so the same key gives
// 1E00. Characters go from UTF-8 to code page 437: C3 A9 becomes 82.
const Pressed pressed[] = {
    {"a", "KeyA", "a", None, Word, 0x1E61},
    {"Shift+a", "KeyA", "A", Shift, Word, 0x1E41},
    {"a on a French layout's Q key", "KeyQ", "a", None, Word, 0x1061},
    {"e acute from the layout", "Digit2", "\xC3\xA9", None, Word, 0x0382},
    {"a character code page 437 lacks", "KeyE", "\xE2\x82\xAC", AltGr, CanvasKeyKind::None, 0},
    {"AltGr+q types its character", "KeyQ", "@", AltGr, Word, 0x1040},
    {"Shift+1", "Digit1", "!", Shift, Word, 0x0221},
    {"Space", "Space", " ", None, Word, 0x3920},
    {"Ctrl+a", "KeyA", "a", Ctrl, Word, 0x1E01},
    {"Alt+x", "KeyX", "x", Alt, Word, 0x2D00},
    {"Alt+a on a French layout", "KeyQ", "a", Alt, Word, 0x1E00},
    {"Tab", "Tab", "Tab", None, Word, 0x0F09},
    {"Shift+Tab", "Tab", "Tab", Shift, Word, 0x0F00},
    {"Enter", "Enter", "Enter", None, Word, 0x1C0D},
    {"Esc", "Escape", "Escape", None, Word, 0x011B},
    {"Backspace", "Backspace", "Backspace", None, Word, 0x0E08},
    {"Left", "ArrowLeft", "ArrowLeft", None, Word, 0x4B00},
    {"Ctrl+Right", "ArrowRight", "ArrowRight", Ctrl, Word, 0x7400},
    {"Ins", "Insert", "Insert", None, Word, 0x5200},
    {"Del", "Delete", "Delete", None, Word, 0x5300},
    {"Home", "Home", "Home", None, Word, 0x4700},
    {"End", "End", "End", None, Word, 0x4F00},
    {"PgUp", "PageUp", "PageUp", None, Word, 0x4900},
    {"PgDn", "PageDown", "PageDown", None, Word, 0x5100},
    {"F1", "F1", "F1", None, Word, 0x3B00},
    {"Shift+F1", "F1", "F1", Shift, Word, 0x5400},
    {"Ctrl+F10", "F10", "F10", Ctrl, Word, 0x6700},
    {"Alt+F10", "F10", "F10", Alt, Word, 0x7100},
    {"keypad 7 with Num Lock", "Numpad7", "7", {.numLock = true}, Word, 0x4737},
    {"keypad 7 without Num Lock", "Numpad7", "Home", None, Word, 0x4700},
    {"F12 is the screenshot", "F12", "F12", None, CanvasKeyKind::Screenshot, 0},
    {"F11 is the recording", "F11", "F11", None, CanvasKeyKind::Record, 0},
    {"Alt+Enter is full screen", "Enter", "Enter", Alt, CanvasKeyKind::FullScreen, 0},
    {"Ctrl+Pause is Ctrl+Break", "Pause", "Cancel", Ctrl, CanvasKeyKind::Break, 0},
    {"Ctrl+C is Ctrl+Break", "KeyC", "c", Ctrl, CanvasKeyKind::Break, 0},
    {"Shift alone", "ShiftLeft", "Shift", Shift, CanvasKeyKind::None, 0},
    {"a key the PC lacks", "MetaLeft", "Meta", None, CanvasKeyKind::None, 0},
};

class CanvasKeys : public testing::TestWithParam<Pressed> {};

TEST_P(CanvasKeys, GiveThePcKeyboardsWord) {
    const Pressed& p = GetParam();
    const CanvasKey key = CanvasKeyOf(p.code, p.key, p.modifiers);
    EXPECT_EQ(static_cast<int>(key.kind), static_cast<int>(p.kind));
    // Checked for the other kinds too: a key that is a command or nothing must leave the word 0.
    EXPECT_EQ(key.word, p.word) << std::hex << key.word;
}

INSTANTIATE_TEST_SUITE_P(Pressed, CanvasKeys, testing::ValuesIn(pressed));

} // namespace
