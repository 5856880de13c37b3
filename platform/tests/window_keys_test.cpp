// SDL key events as the PC keyboard would have given them.
#include "platform/display/window/inner/keys.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "platform/display/window/inner/presenter.h"
#include "platform/machine/keyboard.h"
#include "testkit/testing.h"

namespace {

// One key event and the answer expected for it. In word the high byte is the scan code and the low
// byte the character, so 0x1E61 is scan code 0x1E with 'a'.
struct Pressed {
    const char* what;
    SDL_Scancode scancode;
    SDL_Keycode keycode; // what the user's layout puts on the key
    uint16_t modifiers;
    WindowKeyKind kind;
    // 0 for the kinds that type nothing: Break, FullScreen, Screenshot, Record and None.
    uint16_t word;
};

// GoogleTest finds this by the argument's type, so it must stay in the namespace of Pressed.
// Without it a failing case would be shown as raw bytes instead of the key's name.
void PrintTo(const Pressed& p, std::ostream* out) {
    *out << p.what;
}

constexpr WindowKeyKind Word = WindowKeyKind::Word;
// A Text key still carries a word, but its character may be replaced by the one that SDL's text
// event brings; WindowTextKeyWord joins the two.
constexpr WindowKeyKind Text = WindowKeyKind::Text;

// Shift and Caps Lock cancel out on letters, and Caps Lock leaves digits alone. Letters with Ctrl
// or Alt go by the layout and not the key's place: Alt+a on a French keyboard has the scancode of
// Q but gives 0x1E00, the scan code of A. On the keypad, Shift reverses NumLock, while Ctrl wins
// over it: Ctrl with keypad 4 gives the 0x7300 of Ctrl+Left. Right Alt is AltGr and leaves the key
// as Text, where left Alt gives a Word.
const Pressed pressed[] = {
    {"a", SDL_SCANCODE_A, SDLK_a, KMOD_NONE, Text, 0x1E61},
    {"Shift+a", SDL_SCANCODE_A, SDLK_a, KMOD_LSHIFT, Text, 0x1E41},
    {"a with Caps Lock", SDL_SCANCODE_A, SDLK_a, KMOD_CAPS, Text, 0x1E41},
    {"Shift+a with Caps Lock", SDL_SCANCODE_A, SDLK_a, KMOD_CAPS | KMOD_RSHIFT, Text, 0x1E61},
    {"1 with Caps Lock", SDL_SCANCODE_1, SDLK_1, KMOD_CAPS, Text, 0x0231},
    {"Shift+1", SDL_SCANCODE_1, SDLK_1, KMOD_LSHIFT, Text, 0x0221},
    {"Space", SDL_SCANCODE_SPACE, SDLK_SPACE, KMOD_NONE, Text, 0x3920},
    {"Ctrl+a", SDL_SCANCODE_A, SDLK_a, KMOD_LCTRL, Word, 0x1E01},
    {"Ctrl+z", SDL_SCANCODE_Z, SDLK_z, KMOD_RCTRL, Word, 0x2C1A},
    {"Alt+x", SDL_SCANCODE_X, SDLK_x, KMOD_LALT, Word, 0x2D00},
    {"Alt+a on a French layout", SDL_SCANCODE_Q, SDLK_a, KMOD_LALT, Word, 0x1E00},
    {"Ctrl+q on a French layout", SDL_SCANCODE_A, SDLK_q, KMOD_LCTRL, Word, 0x1011},
    {"AltGr+q waits for its character", SDL_SCANCODE_Q, SDLK_q, KMOD_RALT, Text, 0x1071},
    {"Alt+1", SDL_SCANCODE_1, SDLK_1, KMOD_LALT, Word, 0x7800},
    {"Ctrl+2", SDL_SCANCODE_2, SDLK_2, KMOD_LCTRL, Word, 0x0300},
    {"Tab", SDL_SCANCODE_TAB, SDLK_TAB, KMOD_NONE, Word, 0x0F09},
    {"Shift+Tab", SDL_SCANCODE_TAB, SDLK_TAB, KMOD_LSHIFT, Word, 0x0F00},
    {"Enter", SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_NONE, Word, 0x1C0D},
    {"Ctrl+Enter", SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LCTRL, Word, 0x1C0A},
    {"Esc", SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, KMOD_NONE, Word, 0x011B},
    {"Backspace", SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, KMOD_NONE, Word, 0x0E08},
    {"Left", SDL_SCANCODE_LEFT, SDLK_LEFT, KMOD_NONE, Word, 0x4B00},
    {"Shift+Left", SDL_SCANCODE_LEFT, SDLK_LEFT, KMOD_LSHIFT, Word, 0x4B00},
    {"Ctrl+Left", SDL_SCANCODE_LEFT, SDLK_LEFT, KMOD_LCTRL, Word, 0x7300},
    {"Ctrl+Right", SDL_SCANCODE_RIGHT, SDLK_RIGHT, KMOD_LCTRL, Word, 0x7400},
    {"Alt+Up", SDL_SCANCODE_UP, SDLK_UP, KMOD_LALT, Word, 0x9800},
    {"Ins", SDL_SCANCODE_INSERT, SDLK_INSERT, KMOD_NONE, Word, 0x5200},
    {"Del", SDL_SCANCODE_DELETE, SDLK_DELETE, KMOD_NONE, Word, 0x5300},
    {"Home", SDL_SCANCODE_HOME, SDLK_HOME, KMOD_NONE, Word, 0x4700},
    {"End", SDL_SCANCODE_END, SDLK_END, KMOD_NONE, Word, 0x4F00},
    {"PgUp", SDL_SCANCODE_PAGEUP, SDLK_PAGEUP, KMOD_NONE, Word, 0x4900},
    {"PgDn", SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN, KMOD_NONE, Word, 0x5100},
    {"Ctrl+PgDn", SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN, KMOD_LCTRL, Word, 0x7600},
    {"Ctrl+Home", SDL_SCANCODE_HOME, SDLK_HOME, KMOD_LCTRL, Word, 0x7700},
    {"F1", SDL_SCANCODE_F1, SDLK_F1, KMOD_NONE, Word, 0x3B00},
    {"Shift+F1", SDL_SCANCODE_F1, SDLK_F1, KMOD_LSHIFT, Word, 0x5400},
    {"Ctrl+F1", SDL_SCANCODE_F1, SDLK_F1, KMOD_LCTRL, Word, 0x5E00},
    {"Alt+F1", SDL_SCANCODE_F1, SDLK_F1, KMOD_LALT, Word, 0x6800},
    {"F10", SDL_SCANCODE_F10, SDLK_F10, KMOD_NONE, Word, 0x4400},
    {"Shift+F10", SDL_SCANCODE_F10, SDLK_F10, KMOD_RSHIFT, Word, 0x5D00},
    {"Ctrl+F10", SDL_SCANCODE_F10, SDLK_F10, KMOD_RCTRL, Word, 0x6700},
    {"Alt+F10", SDL_SCANCODE_F10, SDLK_F10, KMOD_LALT, Word, 0x7100},
    {"keypad 7 without NumLock", SDL_SCANCODE_KP_7, SDLK_KP_7, KMOD_NONE, Word, 0x4700},
    {"keypad 7 with NumLock", SDL_SCANCODE_KP_7, SDLK_KP_7, KMOD_NUM, Text, 0x4737},
    {"Shift+keypad 7 with NumLock", SDL_SCANCODE_KP_7, SDLK_KP_7, KMOD_NUM | KMOD_LSHIFT, Word,
     0x4700},
    {"Shift+keypad 2 without NumLock", SDL_SCANCODE_KP_2, SDLK_KP_2, KMOD_LSHIFT, Text, 0x5032},
    {"keypad . without NumLock", SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD, KMOD_NONE, Word, 0x5300},
    {"keypad +", SDL_SCANCODE_KP_PLUS, SDLK_KP_PLUS, KMOD_NONE, Text, 0x4E2B},
    {"keypad Enter", SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, KMOD_NONE, Word, 0xE00D},
    {"Ctrl+keypad 4", SDL_SCANCODE_KP_4, SDLK_KP_4, KMOD_LCTRL | KMOD_NUM, Word, 0x7300},
    {"Ctrl+C is Ctrl+Break", SDL_SCANCODE_C, SDLK_c, KMOD_LCTRL, WindowKeyKind::Break, 0},
    {"Ctrl+Pause", SDL_SCANCODE_PAUSE, SDLK_PAUSE, KMOD_RCTRL, WindowKeyKind::Break, 0},
    {"Pause alone", SDL_SCANCODE_PAUSE, SDLK_PAUSE, KMOD_NONE, WindowKeyKind::None, 0},
    {"Alt+Enter", SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT, WindowKeyKind::FullScreen, 0},
    {"F12", SDL_SCANCODE_F12, SDLK_F12, KMOD_NONE, WindowKeyKind::Screenshot, 0},
    {"F11", SDL_SCANCODE_F11, SDLK_F11, KMOD_NONE, WindowKeyKind::Record, 0},
    {"Shift alone", SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, KMOD_LSHIFT, WindowKeyKind::None, 0},
    {"a media key", SDL_SCANCODE_AUDIOPLAY, SDLK_AUDIOPLAY, KMOD_NONE, WindowKeyKind::None, 0},
};

class WindowKeys : public testing::TestWithParam<Pressed> {};

TEST_P(WindowKeys, GiveThePcKeyWord) {
    const Pressed& p = GetParam();
    const WindowKey key = WindowKeyOf(p.scancode, p.keycode, p.modifiers);
    // Compared as numbers, so that a failure prints values that can be looked up in the enum.
    EXPECT_EQ(static_cast<int>(key.kind), static_cast<int>(p.kind));
    // Checked for every kind, so a key that types nothing must also leave the word at 0.
    EXPECT_EQ(key.word, p.word) << std::hex << key.word;
}

// Makes a separate test of each row, so one wrong key does not hide the others.
INSTANTIATE_TEST_SUITE_P(Table, WindowKeys, testing::ValuesIn(pressed));

// The second argument is the word of the key event that came before the text. Its high byte is
// kept and its low byte replaced: 'q' with 0x1E61 gives 0x1E71.
TEST(WindowText, CharactersKeepTheirKeysScanCodeInCodePage437) {
    EXPECT_EQ(WindowTextKeyWord(U'a', 0x1E61), 0x1E61);
    EXPECT_EQ(WindowTextKeyWord(U'q', 0x1E61), 0x1E71) << "the layout says which letter";
    EXPECT_EQ(WindowTextKeyWord(U'\u00e9', 0x0332), 0x0382) << "e acute is 130";
    // With no key before it, the character gets scan code 0: 0x9C is the pound's place in code
    // page 437.
    EXPECT_EQ(WindowTextKeyWord(U'\u00a3', 0), 0x009C) << "pound from an input method";
    // 0 means that nothing can be typed. The key's own 'e' in 0x1265 is not used in the missing
    // character's place.
    EXPECT_EQ(WindowTextKeyWord(U'\u20ac', 0x1265), 0) << "no euro in code page 437";
}

// The key words a text from SDL types, with no key event before it.
std::vector<uint16_t> TypedByText(const char* utf8) {
    // The keyboard's queue outlives this call, so words left by an earlier case would be counted
    // as this one's.
    ClearKeyboard();
    // A new presenter for each text, so no key event from an earlier one can lend its scan code.
    window_inner::Presenter presenter;
    window_inner::OnText(presenter, utf8);
    std::vector<uint16_t> words;
    // Takes the words in the order they were typed and leaves the queue empty.
    while (KeyWaiting())
        words.push_back(ReadKeyWord());
    return words;
}

// Plain letters get their scan codes even without a key event: 'b' becomes 0x3062. Characters
// beyond ASCII get 0 there, as in 0x0082. The overlong pair C1 A1 would give 0x61, an 'a', if its
// bits were simply put together, so the empty result shows that the form is checked too.
TEST(WindowText, OnlyWellFormedUtf8IsTyped) {
    StartTestMachine();
    const struct {
        const char* what;
        const char* text;
        std::vector<uint16_t> typed;
    } cases[] = {
        {"letters", "ab", {0x1E61, 0x3062}},
        {"e acute, two bytes", "\xC3\xA9", {0x0082}},
        {"a box corner, three bytes", "\xE2\x94\x8C", {0x00DA}},
        {"an overlong a", "\xC1\xA1", {}},
        {"a lead byte alone", "\xC3", {}},
        {"a continuation byte alone", "\xA9", {}},
    };
    // The name of the case is added because the compared words alone would not tell which bytes
    // were sent.
    for (const auto& c : cases)
        EXPECT_EQ(TypedByText(c.text), c.typed) << c.what;
}

} // namespace
