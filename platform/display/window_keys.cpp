/*
 * Turns an SDL key press into the key word a PC's BIOS would give, or into an action of the window
 * itself. WindowKeyOf takes the window's own chords first and then looks the key up by its place
 * on the keyboard. A key that types a character comes back as Text with the PC's word for it. Once
 * text input brings the real character, WindowTextKeyWord joins it to the scan code of that
 * announced word, so the user's layout decides the character and the key pressed decides the scan
 * code.
 */
#include "platform/display/window_keys.h"

#include "platform/base/codepage437.h"
#include "platform/base/keys.h"

namespace {

// One key of the PC keyboard: its scan code and the key word it gives
// alone, with Shift, with Ctrl and with Alt (0: the BIOS gives nothing).
// numLock is the keypad character NumLock (or Shift) makes of it.
struct PcKey {
    // The place of the key on the keyboard, not the letter printed on it; WindowKeyOf corrects for
    // the layout where that matters.
    SDL_Scancode sdl;
    // The high byte is the scan code and the low byte the character: 0x1E61 is scan code 0x1E with
    // 'a'. A low byte of 0 means a key without a character, such as F1.
    uint16_t plain, shift, ctrl, alt;
    // WindowKeyOf only asks whether this is nonzero, which marks the keypad keys that NumLock
    // switches. The digit it sends comes from the low byte of shift, so the two must agree.
    uint8_t numLock = 0;
};

// The BIOS's own table, row by row as the keys lie on the keyboard.
constexpr PcKey pcKeys[] = {
    {SDL_SCANCODE_ESCAPE, 0x011B, 0x011B, 0x011B, 0x0100},
    {SDL_SCANCODE_1, 0x0231, 0x0221, 0, 0x7800},
    {SDL_SCANCODE_2, 0x0332, 0x0340, 0x0300, 0x7900},
    {SDL_SCANCODE_3, 0x0433, 0x0423, 0, 0x7A00},
    {SDL_SCANCODE_4, 0x0534, 0x0524, 0, 0x7B00},
    {SDL_SCANCODE_5, 0x0635, 0x0625, 0, 0x7C00},
    {SDL_SCANCODE_6, 0x0736, 0x075E, 0x071E, 0x7D00},
    {SDL_SCANCODE_7, 0x0837, 0x0826, 0, 0x7E00},
    {SDL_SCANCODE_8, 0x0938, 0x092A, 0, 0x7F00},
    {SDL_SCANCODE_9, 0x0A39, 0x0A28, 0, 0x8000},
    {SDL_SCANCODE_0, 0x0B30, 0x0B29, 0, 0x8100},
    {SDL_SCANCODE_MINUS, 0x0C2D, 0x0C5F, 0x0C1F, 0x8200},
    {SDL_SCANCODE_EQUALS, 0x0D3D, 0x0D2B, 0, 0x8300},
    {SDL_SCANCODE_BACKSPACE, 0x0E08, 0x0E08, 0x0E7F, 0x0E00},
    {SDL_SCANCODE_TAB, 0x0F09, 0x0F00, 0x9400, 0xA500},
    {SDL_SCANCODE_Q, 0x1071, 0x1051, 0x1011, 0x1000},
    {SDL_SCANCODE_W, 0x1177, 0x1157, 0x1117, 0x1100},
    {SDL_SCANCODE_E, 0x1265, 0x1245, 0x1205, 0x1200},
    {SDL_SCANCODE_R, 0x1372, 0x1352, 0x1312, 0x1300},
    {SDL_SCANCODE_T, 0x1474, 0x1454, 0x1414, 0x1400},
    {SDL_SCANCODE_Y, 0x1579, 0x1559, 0x1519, 0x1500},
    {SDL_SCANCODE_U, 0x1675, 0x1655, 0x1615, 0x1600},
    {SDL_SCANCODE_I, 0x1769, 0x1749, 0x1709, 0x1700},
    {SDL_SCANCODE_O, 0x186F, 0x184F, 0x180F, 0x1800},
    {SDL_SCANCODE_P, 0x1970, 0x1950, 0x1910, 0x1900},
    {SDL_SCANCODE_LEFTBRACKET, 0x1A5B, 0x1A7B, 0x1A1B, 0x1A00},
    {SDL_SCANCODE_RIGHTBRACKET, 0x1B5D, 0x1B7D, 0x1B1D, 0x1B00},
    {SDL_SCANCODE_RETURN, 0x1C0D, 0x1C0D, 0x1C0A, 0x1C00},
    {SDL_SCANCODE_A, 0x1E61, 0x1E41, 0x1E01, 0x1E00},
    {SDL_SCANCODE_S, 0x1F73, 0x1F53, 0x1F13, 0x1F00},
    {SDL_SCANCODE_D, 0x2064, 0x2044, 0x2004, 0x2000},
    {SDL_SCANCODE_F, 0x2166, 0x2146, 0x2106, 0x2100},
    {SDL_SCANCODE_G, 0x2267, 0x2247, 0x2207, 0x2200},
    {SDL_SCANCODE_H, 0x2368, 0x2348, 0x2308, 0x2300},
    {SDL_SCANCODE_J, 0x246A, 0x244A, 0x240A, 0x2400},
    {SDL_SCANCODE_K, 0x256B, 0x254B, 0x250B, 0x2500},
    {SDL_SCANCODE_L, 0x266C, 0x264C, 0x260C, 0x2600},
    {SDL_SCANCODE_SEMICOLON, 0x273B, 0x273A, 0, 0x2700},
    {SDL_SCANCODE_APOSTROPHE, 0x2827, 0x2822, 0, 0x2800},
    {SDL_SCANCODE_GRAVE, 0x2960, 0x297E, 0, 0x2900},
    {SDL_SCANCODE_BACKSLASH, 0x2B5C, 0x2B7C, 0x2B1C, 0x2B00},
    {SDL_SCANCODE_NONUSHASH, 0x2B5C, 0x2B7C, 0x2B1C, 0x2B00},
    {SDL_SCANCODE_Z, 0x2C7A, 0x2C5A, 0x2C1A, 0x2C00},
    {SDL_SCANCODE_X, 0x2D78, 0x2D58, 0x2D18, 0x2D00},
    {SDL_SCANCODE_C, 0x2E63, 0x2E43, 0x2E03, 0x2E00},
    {SDL_SCANCODE_V, 0x2F76, 0x2F56, 0x2F16, 0x2F00},
    {SDL_SCANCODE_B, 0x3062, 0x3042, 0x3002, 0x3000},
    {SDL_SCANCODE_N, 0x316E, 0x314E, 0x310E, 0x3100},
    {SDL_SCANCODE_M, 0x326D, 0x324D, 0x320D, 0x3200},
    {SDL_SCANCODE_COMMA, 0x332C, 0x333C, 0, 0x3300},
    {SDL_SCANCODE_PERIOD, 0x342E, 0x343E, 0, 0x3400},
    {SDL_SCANCODE_SLASH, 0x352F, 0x353F, 0, 0x3500},
    {SDL_SCANCODE_NONUSBACKSLASH, 0x565C, 0x567C, 0, 0},
    {SDL_SCANCODE_SPACE, 0x3920, 0x3920, 0x3920, 0x3920},
    {SDL_SCANCODE_F1, 0x3B00, 0x5400, 0x5E00, 0x6800},
    {SDL_SCANCODE_F2, 0x3C00, 0x5500, 0x5F00, 0x6900},
    {SDL_SCANCODE_F3, 0x3D00, 0x5600, 0x6000, 0x6A00},
    {SDL_SCANCODE_F4, 0x3E00, 0x5700, 0x6100, 0x6B00},
    {SDL_SCANCODE_F5, 0x3F00, 0x5800, 0x6200, 0x6C00},
    {SDL_SCANCODE_F6, 0x4000, 0x5900, 0x6300, 0x6D00},
    {SDL_SCANCODE_F7, 0x4100, 0x5A00, 0x6400, 0x6E00},
    {SDL_SCANCODE_F8, 0x4200, 0x5B00, 0x6500, 0x6F00},
    {SDL_SCANCODE_F9, 0x4300, 0x5C00, 0x6600, 0x7000},
    {SDL_SCANCODE_F10, 0x4400, 0x5D00, 0x6700, 0x7100},
    {SDL_SCANCODE_F11, 0x8500, 0x8700, 0x8900, 0x8B00},
    // The grey keys between the typewriter keys and the keypad.
    {SDL_SCANCODE_INSERT, 0x5200, 0x5200, 0x9200, 0xA200},
    {SDL_SCANCODE_DELETE, 0x5300, 0x5300, 0x9300, 0xA300},
    {SDL_SCANCODE_HOME, 0x4700, 0x4700, 0x7700, 0x9700},
    {SDL_SCANCODE_END, 0x4F00, 0x4F00, 0x7500, 0x9F00},
    {SDL_SCANCODE_PAGEUP, 0x4900, 0x4900, 0x8400, 0x9900},
    {SDL_SCANCODE_PAGEDOWN, 0x5100, 0x5100, 0x7600, 0xA100},
    {SDL_SCANCODE_UP, 0x4800, 0x4800, 0x8D00, 0x9800},
    {SDL_SCANCODE_DOWN, 0x5000, 0x5000, 0x9100, 0xA000},
    {SDL_SCANCODE_LEFT, 0x4B00, 0x4B00, 0x7300, 0x9B00},
    {SDL_SCANCODE_RIGHT, 0x4D00, 0x4D00, 0x7400, 0x9D00},
    // The keypad: cursor keys without NumLock, digits with it.
    {SDL_SCANCODE_KP_7, 0x4700, 0x4737, 0x7700, 0, '7'},
    {SDL_SCANCODE_KP_8, 0x4800, 0x4838, 0x8D00, 0, '8'},
    {SDL_SCANCODE_KP_9, 0x4900, 0x4939, 0x8400, 0, '9'},
    {SDL_SCANCODE_KP_4, 0x4B00, 0x4B34, 0x7300, 0, '4'},
    {SDL_SCANCODE_KP_5, 0x4C00, 0x4C35, 0x8F00, 0, '5'},
    {SDL_SCANCODE_KP_6, 0x4D00, 0x4D36, 0x7400, 0, '6'},
    {SDL_SCANCODE_KP_1, 0x4F00, 0x4F31, 0x7500, 0, '1'},
    {SDL_SCANCODE_KP_2, 0x5000, 0x5032, 0x9100, 0, '2'},
    {SDL_SCANCODE_KP_3, 0x5100, 0x5133, 0x7600, 0, '3'},
    {SDL_SCANCODE_KP_0, 0x5200, 0x5230, 0x9200, 0, '0'},
    {SDL_SCANCODE_KP_PERIOD, 0x5300, 0x532E, 0x9300, 0, '.'},
    {SDL_SCANCODE_KP_MINUS, 0x4A2D, 0x4A2D, 0x8E00, 0x4A00},
    {SDL_SCANCODE_KP_PLUS, 0x4E2B, 0x4E2B, 0x9000, 0x4E00},
    {SDL_SCANCODE_KP_MULTIPLY, 0x372A, 0x372A, 0x9600, 0x3700},
    {SDL_SCANCODE_KP_DIVIDE, 0xE02F, 0xE02F, 0x9500, 0xA400},
    {SDL_SCANCODE_KP_ENTER, 0xE00D, 0xE00D, 0xE00A, 0xA600},
};

// Null for a key without a row, such as Shift pressed alone.
const PcKey* FindPcKey(SDL_Scancode scancode) {
    for (const PcKey& key : pcKeys)
        if (key.sdl == scancode) return &key;
    return nullptr;
}

// Judged by the plain word, so only a to z count; these are the keys CapsLock acts on.
bool IsLetter(const PcKey& key) {
    const uint8_t ascii = key.plain & 0xFF;
    return ascii >= 'a' && ascii <= 'z';
}

// Whether the key types a character text input will bring: everything but
// the keys whose ASCII is a control code or none.
bool TypesCharacter(uint16_t word) {
    // Space (0x3920) and the keypad's slash (0xE02F) pass; Backspace (0x0E08), Enter (0x1C0D) and
    // F1 (0x3B00) do not, and go in at once as words.
    const uint8_t ascii = word & 0xFF;
    return ascii >= ' ' && ascii != 0x7F;
}

} // namespace

// The order of the tests is the rule of precedence: the window's chords, then Break, then Alt over
// Ctrl, and Shift and the locks last. An empty WindowKey means the press gives nothing.
WindowKey WindowKeyOf(SDL_Scancode scancode, SDL_Keycode keycode, uint16_t modifiers) {
    const bool shift = modifiers & KMOD_SHIFT, ctrl = modifiers & KMOD_CTRL;
    // Right Alt is AltGr on most layouts: it picks characters, it is not Alt.
    const bool alt = modifiers & KMOD_LALT;
    // Either Alt key counts here, unlike in the lookup below. As this comes first, the Alt words
    // in the table's two Enter rows are never sent.
    if ((scancode == SDL_SCANCODE_RETURN || scancode == SDL_SCANCODE_KP_ENTER) &&
        (modifiers & KMOD_ALT))
        return {WindowKeyKind::FullScreen, 0};
    if (scancode == ScreenshotScancode) return {WindowKeyKind::Screenshot, 0};
    if (ctrl && (scancode == SDL_SCANCODE_PAUSE || scancode == SDL_SCANCODE_CANCEL))
        return {WindowKeyKind::Break, 0};
    // Tested by keycode, so it is the key the layout calls C wherever it lies. With left Alt held
    // as well it is no Break and goes on to the Alt word 0x2E00.
    if (ctrl && !alt && keycode == SDLK_c) return {WindowKeyKind::Break, 0};

    const PcKey* key = FindPcKey(scancode);
    // A key needs a row of its own even where its letter then picks another. That second lookup
    // cannot fail: SDL numbers A to Z in sequence and each has a row. On a French layout, Alt with
    // the key in the Q position has keycode 'a' and gives 0x1E00.
    if (key == nullptr) return {};
    // With Ctrl or Alt a letter means the letter the layout puts on the key,
    // so Alt+X is Alt+X on every layout.
    if ((ctrl || alt) && keycode >= 'a' && keycode <= 'z')
        key = FindPcKey(static_cast<SDL_Scancode>(SDL_SCANCODE_A + (keycode - 'a')));
    // Alt wins over Ctrl when both are down. A 0 in the table ends the matter and does not fall
    // back to the plain word, so Alt with keypad 7 gives nothing.
    if (alt) return key->alt ? WindowKey{WindowKeyKind::Word, key->alt} : WindowKey{};
    if (ctrl) return key->ctrl ? WindowKey{WindowKeyKind::Word, key->ctrl} : WindowKey{};

    uint16_t word = key->plain;
    // Keypad 7 gives 0x4737 with NumLock or Shift alone, and 0x4700 with both or neither.
    if (key->numLock != 0) {
        // NumLock makes digits of the keypad, Shift turns it round.
        if (((modifiers & KMOD_NUM) != 0) != shift) word = key->shift;
    } else {
        // For letters CapsLock and Shift cancel out: both together on A give 0x1E61 again. Other
        // keys ignore CapsLock, so 1 stays 0x0231 until Shift makes it 0x0221.
        const bool upper = IsLetter(*key) ? shift != ((modifiers & KMOD_CAPS) != 0) : shift;
        if (upper) word = key->shift;
    }
    // The word goes along with Text because its scan code is needed later, and because it stands
    // in when no character arrives in time.
    if (TypesCharacter(word)) return {WindowKeyKind::Text, word};
    return {WindowKeyKind::Word, word};
}

// If the key announced as 0x1071 turns out to type 'a', scan code 0x10 and 'a' are what go to
// BiosKeyWord; the announced 'q' is dropped.
uint16_t WindowTextKeyWord(char32_t character, uint16_t announced) {
    const int c = Cp437OfUnicode(character);
    // A character for which the code page lookup gives no positive code yields 0, so a caller must
    // take 0 as no key word.
    if (c <= 0) return 0;
    return BiosKeyWord(static_cast<uint8_t>(announced >> 8), static_cast<uint8_t>(c));
}
