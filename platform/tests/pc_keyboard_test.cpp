// The PC keyboard's table against what a PC gives.
#include "platform/base/pc_keyboard.h"

#include <gtest/gtest.h>

#include <ostream>

#include "platform/base/keys.h"

namespace {

// One expectation: the word PcKeyWord must give for the key under those modifiers, with the scan
// code in the high byte and the character in the low. A low byte of 0 marks a key without a
// character, as in 0x0300 for Ctrl+2, while a whole word of 0 means the press gives no key.
struct Held {
    const char* what;
    PcKey key;
    PcModifiers modifiers;
    uint16_t word;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter; without it a row
// would be shown as raw bytes.
void PrintTo(const Held& h, std::ostream* out) {
    *out << h.what;
}

// A modifier not named keeps its default, so each constant but Plain stands for a single modifier
// held or lock switched on.
constexpr PcModifiers Plain{}, Shift{.shift = true}, Ctrl{.ctrl = true}, Alt{.alt = true};
constexpr PcModifiers NumLock{.numLock = true}, CapsLock{.capsLock = true};

// Shift and the locks cancel each other. Caps Lock turns a into 0x1E41, A, and Shift on top gives
// 0x1E61, a, again; Num Lock turns keypad 7 into 0x4737, the digit, and Shift on top gives 0x4700.
// Caps Lock must leave digits and the keypad alone. With several modifiers held, Alt goes before
// Ctrl and Ctrl before Shift.
const Held held[] = {
    {"Shift+Tab", PcKey::Tab, Shift, 0x0F00},
    {"Ctrl+Left", PcKey::Left, Ctrl, 0x7300},
    {"Alt+Up", PcKey::Up, Alt, 0x9800},
    {"Ctrl+PgUp", PcKey::PageUp, Ctrl, 0x8400},
    {"F1", PcKey::F1, Plain, 0x3B00},
    {"Shift+F10", PcKey::F10, Shift, 0x5D00},
    {"Ctrl+F5", PcKey::F5, Ctrl, 0x6200},
    {"F12", PcKey::F12, Plain, 0x8600},
    {"Alt+F12", PcKey::F12, Alt, 0x8C00},
    {"Alt+X", PcKey::X, Alt, 0x2D00},
    {"Alt+Esc", PcKey::Esc, Alt, 0x0100},
    {"Alt+1", PcKey::Digit1, Alt, 0x7800},
    {"Ctrl+1 gives nothing", PcKey::Digit1, Ctrl, 0},
    {"Ctrl+2 is Ctrl+@", PcKey::Digit2, Ctrl, 0x0300},
    {"Ctrl+Enter", PcKey::Enter, Ctrl, 0x1C0A},
    {"Ctrl+Backspace", PcKey::Backspace, Ctrl, 0x0E7F},
    {"a with Caps Lock", PcKey::A, CapsLock, 0x1E41},
    {"Shift+a with Caps Lock", PcKey::A, {.shift = true, .capsLock = true}, 0x1E61},
    {"1 with Caps Lock", PcKey::Digit1, CapsLock, 0x0231},
    {"the key beside left Shift", PcKey::Key102, Shift, 0x567C},
    {"keypad 7", PcKey::Keypad7, Plain, 0x4700},
    {"keypad 7 with Num Lock", PcKey::Keypad7, NumLock, 0x4737},
    {"Shift+keypad 7 with Num Lock", PcKey::Keypad7, {.shift = true, .numLock = true}, 0x4700},
    {"Shift+keypad 7", PcKey::Keypad7, Shift, 0x4737},
    {"keypad 7 with Caps Lock", PcKey::Keypad7, CapsLock, 0x4700},
    {"Ctrl+keypad 5", PcKey::Keypad5, Ctrl, 0x8F00},
    {"Alt+keypad 5 starts a code, no key", PcKey::Keypad5, Alt, 0},
    {"keypad . with Num Lock", PcKey::KeypadPeriod, NumLock, 0x532E},
    {"keypad *", PcKey::KeypadMultiply, Plain, 0x372A},
    {"keypad /", PcKey::KeypadDivide, Plain, 0xE02F},
    {"keypad Enter", PcKey::KeypadEnter, Plain, 0xE00D},
    {"Alt counts before Ctrl", PcKey::Left, {.ctrl = true, .alt = true}, 0x9B00},
    {"Ctrl counts before Shift", PcKey::Left, {.shift = true, .ctrl = true}, 0x7300},
    {"Alt+Space stays Space", PcKey::Space, Alt, 0x3920},
};

class PcKeyWords : public testing::TestWithParam<Held> {};

TEST_P(PcKeyWords, AreTheBiosWords) {
    const Held& h = GetParam();
    // The word is printed in hex so that a failure can be compared with the table's entries
    // directly.
    EXPECT_EQ(PcKeyWord(h.key, h.modifiers), h.word) << std::hex << PcKeyWord(h.key, h.modifiers);
}

INSTANTIATE_TEST_SUITE_P(Table, PcKeyWords, testing::ValuesIn(held));

TEST(PcKeyboard, GivesTheScanCodesProgramsCompareWith) {
    // The expected words are built from the Scan constants here, not from literals, so a constant
    // that drifts from the keyboard's table fails. F1 stands in both tables, which ties ScanF1 to
    // 0x3B, the high byte of 0x3B00.
    const Held keys[] = {
        {"Shift+Tab", PcKey::Tab, Shift, ExtendedKeyWord(ScanShiftTab)},
        {"F1", PcKey::F1, Plain, ExtendedKeyWord(ScanF1)},
        {"F10", PcKey::F10, Plain, ExtendedKeyWord(ScanF10)},
        {"F11", PcKey::F11, Plain, ExtendedKeyWord(ScanF11)},
        {"F12", PcKey::F12, Plain, ExtendedKeyWord(ScanF12)},
        {"Home", PcKey::Home, Plain, ExtendedKeyWord(ScanHome)},
        {"Up", PcKey::Up, Plain, ExtendedKeyWord(ScanUp)},
        {"PgUp", PcKey::PageUp, Plain, ExtendedKeyWord(ScanPgUp)},
        {"Left", PcKey::Left, Plain, ExtendedKeyWord(ScanLeft)},
        {"keypad 5", PcKey::Keypad5, Plain, ExtendedKeyWord(ScanCenter)},
        {"Right", PcKey::Right, Plain, ExtendedKeyWord(ScanRight)},
        {"End", PcKey::End, Plain, ExtendedKeyWord(ScanEnd)},
        {"Down", PcKey::Down, Plain, ExtendedKeyWord(ScanDown)},
        {"PgDn", PcKey::PageDown, Plain, ExtendedKeyWord(ScanPgDn)},
        {"Ins", PcKey::Insert, Plain, ExtendedKeyWord(ScanIns)},
        {"Del", PcKey::Delete, Plain, ExtendedKeyWord(ScanDel)},
        {"Ctrl+Left", PcKey::Left, Ctrl, ExtendedKeyWord(ScanCtrlLeft)},
        {"Ctrl+Right", PcKey::Right, Ctrl, ExtendedKeyWord(ScanCtrlRight)},
        {"Ctrl+End", PcKey::End, Ctrl, ExtendedKeyWord(ScanCtrlEnd)},
        {"Ctrl+PgDn", PcKey::PageDown, Ctrl, ExtendedKeyWord(ScanCtrlPgDn)},
        {"Ctrl+Home", PcKey::Home, Ctrl, ExtendedKeyWord(ScanCtrlHome)},
        {"Ctrl+PgUp", PcKey::PageUp, Ctrl, ExtendedKeyWord(ScanCtrlPgUp)},
        {"Ctrl+Up", PcKey::Up, Ctrl, ExtendedKeyWord(ScanCtrlUp)},
        {"Ctrl+Down", PcKey::Down, Ctrl, ExtendedKeyWord(ScanCtrlDown)},
    };
    for (const Held& h : keys)
        EXPECT_EQ(PcKeyWord(h.key, h.modifiers), h.word) << h.what;
}

TEST(PcKeyboard, TheGreyKeysGiveWhatTheKeypadGivesWithoutNumLock) {
    // Only Plain and Ctrl are compared below, because Shift makes the keypad type digits:
    // Shift+keypad 7 is 0x4737, not the 0x4700 it gives alone.
    const PcKey pairs[][2] = {
        {PcKey::Home, PcKey::Keypad7},   {PcKey::Up, PcKey::Keypad8},
        {PcKey::PageUp, PcKey::Keypad9}, {PcKey::Left, PcKey::Keypad4},
        {PcKey::Right, PcKey::Keypad6},  {PcKey::End, PcKey::Keypad1},
        {PcKey::Down, PcKey::Keypad2},   {PcKey::PageDown, PcKey::Keypad3},
        {PcKey::Insert, PcKey::Keypad0}, {PcKey::Delete, PcKey::KeypadPeriod},
    };
    for (const auto& [grey, keypad] : pairs) {
        EXPECT_EQ(PcKeyWord(grey, Plain), PcKeyWord(keypad, Plain))
            << std::hex << PcKeyWord(grey, Plain);
        EXPECT_EQ(PcKeyWord(grey, Ctrl), PcKeyWord(keypad, Ctrl))
            << std::hex << PcKeyWord(grey, Ctrl);
    }
}

// Reaches each character's word by two routes that must agree: KeyWordForCharacter directly, and
// PcKeyTyping for the key followed by PcKeyWord. Q, for example, is 0x1051 and matches under
// Shift. The last check rests on the order of the PcKey values: typewriter keys must come no later
// than Space, and the keypad's after it.
TEST(PcKeyboard, EveryPrintableCharacterIsTypedOnATypewriterKey) {
    for (int c = ' '; c <= '~'; ++c) {
        const uint8_t ascii = static_cast<uint8_t>(c);
        const PcKey key = PcKeyTyping(ascii);
        const uint16_t word = KeyWordForCharacter(ascii);
        // Ends the test at a character without a key, since there is no key left to compare words
        // for.
        ASSERT_NE(key, PcKey::None) << "no key types " << char(c);
        EXPECT_TRUE(word == PcKeyWord(key, Plain) || word == PcKeyWord(key, Shift))
            << char(c) << " gives " << std::hex << word;
        // The keypad's copies of digits and + - * . / are not where a
        // program sees them typed.
        EXPECT_LE(key, PcKey::Space) << char(c);
    }
}

TEST(PcKeyboard, ControlCodesComeFromTheKeysThatTypeThem) {
    // Some control codes belong to two presses, and the table fixes which one wins: 0x08 could be
    // Ctrl+H or Backspace and must carry Backspace's scan code, 0x0E. A code that no key types
    // gets scan code 0 but keeps its value, so 0x82 gives 0x0082.
    const struct {
        const char* what;
        uint8_t ascii;
        uint16_t word;
    } codes[] = {
        {"Ctrl+A", 0x01, 0x1E01},
        {"Backspace, not Ctrl+H", 0x08, 0x0E08},
        {"Tab, not Ctrl+I", 0x09, 0x0F09},
        {"Ctrl+Enter, not Ctrl+J", 0x0A, 0x1C0A},
        {"Enter, not Ctrl+M", 0x0D, 0x1C0D},
        {"Esc, not Ctrl+[", 0x1B, 0x011B},
        {"Ctrl+\\", 0x1C, 0x2B1C},
        {"Ctrl+Backspace", 0x7F, 0x0E7F},
        {"0 is no character", 0x00, 0x0000},
        {"nor a character above ASCII", 0x82, 0x0082},
    };
    for (const auto& c : codes)
        EXPECT_EQ(KeyWordForCharacter(c.ascii), c.word) << c.what;
}

} // namespace
