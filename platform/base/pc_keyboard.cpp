#include "platform/base/pc_keyboard.h"

#include <cstddef>
#include <initializer_list>
#include <iterator>

#include "platform/base/keys.h"

namespace {

// The lock that turns Shift round on a key: Caps Lock on the letters, Num
// Lock on the keypad's digits and point.
enum class Lock : uint8_t { None, Caps, Num };

// One key and the words it gives alone, with Shift, with Ctrl and with Alt
// (0: the BIOS gives nothing).
struct PcKeyWords {
    PcKey key;
    uint16_t plain, shift, ctrl, alt;
    Lock lock = Lock::None;
};

// The BIOS's own table, in the order of PcKey.
constexpr PcKeyWords pcKeys[] = {
    {PcKey::None, 0, 0, 0, 0},
    {PcKey::Esc, 0x011B, 0x011B, 0x011B, 0x0100},
    {PcKey::Digit1, 0x0231, 0x0221, 0, 0x7800},
    {PcKey::Digit2, 0x0332, 0x0340, 0x0300, 0x7900},
    {PcKey::Digit3, 0x0433, 0x0423, 0, 0x7A00},
    {PcKey::Digit4, 0x0534, 0x0524, 0, 0x7B00},
    {PcKey::Digit5, 0x0635, 0x0625, 0, 0x7C00},
    {PcKey::Digit6, 0x0736, 0x075E, 0x071E, 0x7D00},
    {PcKey::Digit7, 0x0837, 0x0826, 0, 0x7E00},
    {PcKey::Digit8, 0x0938, 0x092A, 0, 0x7F00},
    {PcKey::Digit9, 0x0A39, 0x0A28, 0, 0x8000},
    {PcKey::Digit0, 0x0B30, 0x0B29, 0, 0x8100},
    {PcKey::Minus, 0x0C2D, 0x0C5F, 0x0C1F, 0x8200},
    {PcKey::Equals, 0x0D3D, 0x0D2B, 0, 0x8300},
    {PcKey::Backspace, 0x0E08, 0x0E08, 0x0E7F, 0x0E00},
    {PcKey::Tab, 0x0F09, 0x0F00, 0x9400, 0xA500},
    {PcKey::Q, 0x1071, 0x1051, 0x1011, 0x1000, Lock::Caps},
    {PcKey::W, 0x1177, 0x1157, 0x1117, 0x1100, Lock::Caps},
    {PcKey::E, 0x1265, 0x1245, 0x1205, 0x1200, Lock::Caps},
    {PcKey::R, 0x1372, 0x1352, 0x1312, 0x1300, Lock::Caps},
    {PcKey::T, 0x1474, 0x1454, 0x1414, 0x1400, Lock::Caps},
    {PcKey::Y, 0x1579, 0x1559, 0x1519, 0x1500, Lock::Caps},
    {PcKey::U, 0x1675, 0x1655, 0x1615, 0x1600, Lock::Caps},
    {PcKey::I, 0x1769, 0x1749, 0x1709, 0x1700, Lock::Caps},
    {PcKey::O, 0x186F, 0x184F, 0x180F, 0x1800, Lock::Caps},
    {PcKey::P, 0x1970, 0x1950, 0x1910, 0x1900, Lock::Caps},
    {PcKey::LeftBracket, 0x1A5B, 0x1A7B, 0x1A1B, 0x1A00},
    {PcKey::RightBracket, 0x1B5D, 0x1B7D, 0x1B1D, 0x1B00},
    {PcKey::Enter, 0x1C0D, 0x1C0D, 0x1C0A, 0x1C00},
    {PcKey::A, 0x1E61, 0x1E41, 0x1E01, 0x1E00, Lock::Caps},
    {PcKey::S, 0x1F73, 0x1F53, 0x1F13, 0x1F00, Lock::Caps},
    {PcKey::D, 0x2064, 0x2044, 0x2004, 0x2000, Lock::Caps},
    {PcKey::F, 0x2166, 0x2146, 0x2106, 0x2100, Lock::Caps},
    {PcKey::G, 0x2267, 0x2247, 0x2207, 0x2200, Lock::Caps},
    {PcKey::H, 0x2368, 0x2348, 0x2308, 0x2300, Lock::Caps},
    {PcKey::J, 0x246A, 0x244A, 0x240A, 0x2400, Lock::Caps},
    {PcKey::K, 0x256B, 0x254B, 0x250B, 0x2500, Lock::Caps},
    {PcKey::L, 0x266C, 0x264C, 0x260C, 0x2600, Lock::Caps},
    {PcKey::Semicolon, 0x273B, 0x273A, 0, 0x2700},
    {PcKey::Apostrophe, 0x2827, 0x2822, 0, 0x2800},
    {PcKey::Grave, 0x2960, 0x297E, 0, 0x2900},
    {PcKey::Backslash, 0x2B5C, 0x2B7C, 0x2B1C, 0x2B00},
    {PcKey::Z, 0x2C7A, 0x2C5A, 0x2C1A, 0x2C00, Lock::Caps},
    {PcKey::X, 0x2D78, 0x2D58, 0x2D18, 0x2D00, Lock::Caps},
    {PcKey::C, 0x2E63, 0x2E43, 0x2E03, 0x2E00, Lock::Caps},
    {PcKey::V, 0x2F76, 0x2F56, 0x2F16, 0x2F00, Lock::Caps},
    {PcKey::B, 0x3062, 0x3042, 0x3002, 0x3000, Lock::Caps},
    {PcKey::N, 0x316E, 0x314E, 0x310E, 0x3100, Lock::Caps},
    {PcKey::M, 0x326D, 0x324D, 0x320D, 0x3200, Lock::Caps},
    {PcKey::Comma, 0x332C, 0x333C, 0, 0x3300},
    {PcKey::Period, 0x342E, 0x343E, 0, 0x3400},
    {PcKey::Slash, 0x352F, 0x353F, 0, 0x3500},
    {PcKey::Key102, 0x565C, 0x567C, 0, 0},
    {PcKey::Space, 0x3920, 0x3920, 0x3920, 0x3920},
    {PcKey::F1, 0x3B00, 0x5400, 0x5E00, 0x6800},
    {PcKey::F2, 0x3C00, 0x5500, 0x5F00, 0x6900},
    {PcKey::F3, 0x3D00, 0x5600, 0x6000, 0x6A00},
    {PcKey::F4, 0x3E00, 0x5700, 0x6100, 0x6B00},
    {PcKey::F5, 0x3F00, 0x5800, 0x6200, 0x6C00},
    {PcKey::F6, 0x4000, 0x5900, 0x6300, 0x6D00},
    {PcKey::F7, 0x4100, 0x5A00, 0x6400, 0x6E00},
    {PcKey::F8, 0x4200, 0x5B00, 0x6500, 0x6F00},
    {PcKey::F9, 0x4300, 0x5C00, 0x6600, 0x7000},
    {PcKey::F10, 0x4400, 0x5D00, 0x6700, 0x7100},
    {PcKey::F11, 0x8500, 0x8700, 0x8900, 0x8B00},
    {PcKey::F12, 0x8600, 0x8800, 0x8A00, 0x8C00},
    // The grey keys: Shift leaves them as they are.
    {PcKey::Insert, 0x5200, 0x5200, 0x9200, 0xA200},
    {PcKey::Delete, 0x5300, 0x5300, 0x9300, 0xA300},
    {PcKey::Home, 0x4700, 0x4700, 0x7700, 0x9700},
    {PcKey::End, 0x4F00, 0x4F00, 0x7500, 0x9F00},
    {PcKey::PageUp, 0x4900, 0x4900, 0x8400, 0x9900},
    {PcKey::PageDown, 0x5100, 0x5100, 0x7600, 0xA100},
    {PcKey::Up, 0x4800, 0x4800, 0x8D00, 0x9800},
    {PcKey::Down, 0x5000, 0x5000, 0x9100, 0xA000},
    {PcKey::Left, 0x4B00, 0x4B00, 0x7300, 0x9B00},
    {PcKey::Right, 0x4D00, 0x4D00, 0x7400, 0x9D00},
    // The keypad: cursor keys without Num Lock, digits with it; Alt with a
    // digit starts a character typed by its code, no key of its own.
    {PcKey::Keypad7, 0x4700, 0x4737, 0x7700, 0, Lock::Num},
    {PcKey::Keypad8, 0x4800, 0x4838, 0x8D00, 0, Lock::Num},
    {PcKey::Keypad9, 0x4900, 0x4939, 0x8400, 0, Lock::Num},
    {PcKey::Keypad4, 0x4B00, 0x4B34, 0x7300, 0, Lock::Num},
    {PcKey::Keypad5, 0x4C00, 0x4C35, 0x8F00, 0, Lock::Num},
    {PcKey::Keypad6, 0x4D00, 0x4D36, 0x7400, 0, Lock::Num},
    {PcKey::Keypad1, 0x4F00, 0x4F31, 0x7500, 0, Lock::Num},
    {PcKey::Keypad2, 0x5000, 0x5032, 0x9100, 0, Lock::Num},
    {PcKey::Keypad3, 0x5100, 0x5133, 0x7600, 0, Lock::Num},
    {PcKey::Keypad0, 0x5200, 0x5230, 0x9200, 0, Lock::Num},
    {PcKey::KeypadPeriod, 0x5300, 0x532E, 0x9300, 0, Lock::Num},
    {PcKey::KeypadMinus, 0x4A2D, 0x4A2D, 0x8E00, 0x4A00},
    {PcKey::KeypadPlus, 0x4E2B, 0x4E2B, 0x9000, 0x4E00},
    {PcKey::KeypadMultiply, 0x372A, 0x372A, 0x9600, 0x3700},
    // The enhanced keyboard's own keypad keys carry 0xE0 for a scan code.
    {PcKey::KeypadDivide, 0xE02F, 0xE02F, 0x9500, 0xA400},
    {PcKey::KeypadEnter, 0xE00D, 0xE00D, 0xE00A, 0xA600},
};

constexpr bool InTheOrderOfPcKey() {
    for (std::size_t i = 0; i < std::size(pcKeys); ++i)
        if (static_cast<std::size_t>(pcKeys[i].key) != i) return false;
    return true;
}
static_assert(InTheOrderOfPcKey(), "a key's words are found at its place in PcKey");
static_assert(std::size(pcKeys) == static_cast<std::size_t>(PcKey::KeypadEnter) + 1,
              "every key has its words");

} // namespace

uint16_t PcKeyWord(PcKey key, PcModifiers modifiers) {
    const PcKeyWords& k = pcKeys[static_cast<std::size_t>(key)];
    if (modifiers.alt) return k.alt;
    if (modifiers.ctrl) return k.ctrl;
    const bool locked =
        (k.lock == Lock::Caps && modifiers.capsLock) || (k.lock == Lock::Num && modifiers.numLock);
    return modifiers.shift != locked ? k.shift : k.plain;
}

PcKey PcKeyTyping(uint8_t ascii) {
    if (ascii == 0) return PcKey::None; // the ASCII of every word that has none
    // The typewriter keys come first in the table, before the keypad's that
    // type some of their characters too, and Esc, Backspace, Tab and Enter
    // before the Ctrl+letters that give the same codes: a character is found
    // on the key a typist would use.
    for (const PcKeyWords& k : pcKeys)
        for (uint16_t word : {k.plain, k.shift, k.ctrl})
            if ((word & 0xFF) == ascii) return k.key;
    return PcKey::None;
}

uint16_t KeyWordForCharacter(uint8_t ascii) {
    const PcKey key = PcKeyTyping(ascii);
    const uint8_t scan = key == PcKey::None ? 0 : PcKeyWord(key, {}) >> 8;
    return BiosKeyWord(scan, ascii);
}
