/*
 * Sorts an SDL key press into one of the host's own actions, a finished PC key word, or a word
 * that still waits for its text. WindowKeyOf tests the host's keys first, then finds the PC key by
 * its physical place and lets PcKeyWord work out the word from the modifiers. A word of the Text
 * kind is kept by OnKeyDown as the announced one, and OnText later hands it to WindowTextKeyWord
 * with the character the layout really made. Nothing is remembered here between calls: the waiting
 * word lives in the Presenter.
 */
#include "platform/display/window/inner/keys.h"

#include "platform/base/codepage437.h"
#include "platform/base/keys.h"
#include "platform/base/pc_keyboard.h"

namespace {

// The PC key under each of SDL's physical keys. F11 and F12 are not here:
// they are the host's recording and screenshot keys.
struct SdlKey {
    SDL_Scancode sdl;
    PcKey key;
};
// Rows go by place on the keyboard, not by what the layout prints there. Two SDL keys may share
// one PC key, as both backslash places do. Shift, Ctrl and Alt have no row, so pressing one alone
// yields no word.
constexpr SdlKey sdlKeys[] = {
    {SDL_SCANCODE_ESCAPE, PcKey::Esc},
    {SDL_SCANCODE_1, PcKey::Digit1},
    {SDL_SCANCODE_2, PcKey::Digit2},
    {SDL_SCANCODE_3, PcKey::Digit3},
    {SDL_SCANCODE_4, PcKey::Digit4},
    {SDL_SCANCODE_5, PcKey::Digit5},
    {SDL_SCANCODE_6, PcKey::Digit6},
    {SDL_SCANCODE_7, PcKey::Digit7},
    {SDL_SCANCODE_8, PcKey::Digit8},
    {SDL_SCANCODE_9, PcKey::Digit9},
    {SDL_SCANCODE_0, PcKey::Digit0},
    {SDL_SCANCODE_MINUS, PcKey::Minus},
    {SDL_SCANCODE_EQUALS, PcKey::Equals},
    {SDL_SCANCODE_BACKSPACE, PcKey::Backspace},
    {SDL_SCANCODE_TAB, PcKey::Tab},
    {SDL_SCANCODE_Q, PcKey::Q},
    {SDL_SCANCODE_W, PcKey::W},
    {SDL_SCANCODE_E, PcKey::E},
    {SDL_SCANCODE_R, PcKey::R},
    {SDL_SCANCODE_T, PcKey::T},
    {SDL_SCANCODE_Y, PcKey::Y},
    {SDL_SCANCODE_U, PcKey::U},
    {SDL_SCANCODE_I, PcKey::I},
    {SDL_SCANCODE_O, PcKey::O},
    {SDL_SCANCODE_P, PcKey::P},
    {SDL_SCANCODE_LEFTBRACKET, PcKey::LeftBracket},
    {SDL_SCANCODE_RIGHTBRACKET, PcKey::RightBracket},
    {SDL_SCANCODE_RETURN, PcKey::Enter},
    {SDL_SCANCODE_A, PcKey::A},
    {SDL_SCANCODE_S, PcKey::S},
    {SDL_SCANCODE_D, PcKey::D},
    {SDL_SCANCODE_F, PcKey::F},
    {SDL_SCANCODE_G, PcKey::G},
    {SDL_SCANCODE_H, PcKey::H},
    {SDL_SCANCODE_J, PcKey::J},
    {SDL_SCANCODE_K, PcKey::K},
    {SDL_SCANCODE_L, PcKey::L},
    {SDL_SCANCODE_SEMICOLON, PcKey::Semicolon},
    {SDL_SCANCODE_APOSTROPHE, PcKey::Apostrophe},
    {SDL_SCANCODE_GRAVE, PcKey::Grave},
    {SDL_SCANCODE_BACKSLASH, PcKey::Backslash},
    {SDL_SCANCODE_NONUSHASH, PcKey::Backslash},
    {SDL_SCANCODE_Z, PcKey::Z},
    {SDL_SCANCODE_X, PcKey::X},
    {SDL_SCANCODE_C, PcKey::C},
    {SDL_SCANCODE_V, PcKey::V},
    {SDL_SCANCODE_B, PcKey::B},
    {SDL_SCANCODE_N, PcKey::N},
    {SDL_SCANCODE_M, PcKey::M},
    {SDL_SCANCODE_COMMA, PcKey::Comma},
    {SDL_SCANCODE_PERIOD, PcKey::Period},
    {SDL_SCANCODE_SLASH, PcKey::Slash},
    {SDL_SCANCODE_NONUSBACKSLASH, PcKey::Key102},
    {SDL_SCANCODE_SPACE, PcKey::Space},
    {SDL_SCANCODE_F1, PcKey::F1},
    {SDL_SCANCODE_F2, PcKey::F2},
    {SDL_SCANCODE_F3, PcKey::F3},
    {SDL_SCANCODE_F4, PcKey::F4},
    {SDL_SCANCODE_F5, PcKey::F5},
    {SDL_SCANCODE_F6, PcKey::F6},
    {SDL_SCANCODE_F7, PcKey::F7},
    {SDL_SCANCODE_F8, PcKey::F8},
    {SDL_SCANCODE_F9, PcKey::F9},
    {SDL_SCANCODE_F10, PcKey::F10},
    {SDL_SCANCODE_INSERT, PcKey::Insert},
    {SDL_SCANCODE_DELETE, PcKey::Delete},
    {SDL_SCANCODE_HOME, PcKey::Home},
    {SDL_SCANCODE_END, PcKey::End},
    {SDL_SCANCODE_PAGEUP, PcKey::PageUp},
    {SDL_SCANCODE_PAGEDOWN, PcKey::PageDown},
    {SDL_SCANCODE_UP, PcKey::Up},
    {SDL_SCANCODE_DOWN, PcKey::Down},
    {SDL_SCANCODE_LEFT, PcKey::Left},
    {SDL_SCANCODE_RIGHT, PcKey::Right},
    {SDL_SCANCODE_KP_7, PcKey::Keypad7},
    {SDL_SCANCODE_KP_8, PcKey::Keypad8},
    {SDL_SCANCODE_KP_9, PcKey::Keypad9},
    {SDL_SCANCODE_KP_4, PcKey::Keypad4},
    {SDL_SCANCODE_KP_5, PcKey::Keypad5},
    {SDL_SCANCODE_KP_6, PcKey::Keypad6},
    {SDL_SCANCODE_KP_1, PcKey::Keypad1},
    {SDL_SCANCODE_KP_2, PcKey::Keypad2},
    {SDL_SCANCODE_KP_3, PcKey::Keypad3},
    {SDL_SCANCODE_KP_0, PcKey::Keypad0},
    {SDL_SCANCODE_KP_PERIOD, PcKey::KeypadPeriod},
    {SDL_SCANCODE_KP_MINUS, PcKey::KeypadMinus},
    {SDL_SCANCODE_KP_PLUS, PcKey::KeypadPlus},
    {SDL_SCANCODE_KP_MULTIPLY, PcKey::KeypadMultiply},
    {SDL_SCANCODE_KP_DIVIDE, PcKey::KeypadDivide},
    {SDL_SCANCODE_KP_ENTER, PcKey::KeypadEnter},
};

PcKey PcKeyOf(SDL_Scancode scancode) {
    for (const SdlKey& k : sdlKeys)
        if (k.sdl == scancode) return k.key;
    return PcKey::None;
}

// Whether the key types a character text input will bring: everything but
// the keys whose ASCII is a control code or none.
bool TypesCharacter(uint16_t word) {
    // The low byte of a key word is its character, the high byte its scan code: 0x1E61 ('a')
    // passes, while 0x1C0D (Enter) and 0x3B00 (F1) do not.
    const uint8_t ascii = word & 0xFF;
    return ascii >= ' ' && ascii != 0x7F;
}

} // namespace

// The order of the tests matters: Enter and C have rows in the table too, so the host's meanings
// must be picked out before the look-up. OnKeyDown has already added KMOD_LALT for a right Alt
// that is no AltGr.
WindowKey WindowKeyOf(SDL_Scancode scancode, SDL_Keycode keycode, uint16_t modifiers) {
    const bool shift = modifiers & KMOD_SHIFT, ctrl = modifiers & KMOD_CTRL;
    // Right Alt is AltGr on most layouts: it picks characters, it is not Alt.
    const bool alt = modifiers & KMOD_LALT;
    // KMOD_ALT takes either Alt key, so AltGr+Enter switches full screen as well.
    if ((scancode == SDL_SCANCODE_RETURN || scancode == SDL_SCANCODE_KP_ENTER) &&
        (modifiers & KMOD_ALT))
        return {WindowKeyKind::FullScreen, 0};
    if (scancode == ScreenshotScancode) return {WindowKeyKind::Screenshot, 0};
    if (scancode == RecordScancode) return {WindowKeyKind::Record, 0};
    if (ctrl && (scancode == SDL_SCANCODE_PAUSE || scancode == SDL_SCANCODE_CANCEL))
        return {WindowKeyKind::Break, 0};
    // Tested by keycode, so it follows the letter C wherever the layout puts it. With left Alt
    // held too, the key goes on to become an ordinary word.
    if (ctrl && !alt && keycode == SDLK_c) return {WindowKeyKind::Break, 0};

    // The place only gives a first answer, which a letter with Ctrl or Alt replaces below: on a
    // German layout the key at SDL_SCANCODE_Y carries 'z', so Alt with it means the PC's Z.
    PcKey key = PcKeyOf(scancode);
    if (key == PcKey::None) return {};
    // With Ctrl or Alt a letter means the letter the layout puts on the key,
    // so Alt+X is Alt+X on every layout.
    if ((ctrl || alt) && keycode >= 'a' && keycode <= 'z')
        key = PcKeyTyping(static_cast<uint8_t>(keycode));
    const uint16_t word = PcKeyWord(key, {.shift = shift,
                                          .ctrl = ctrl,
                                          .alt = alt,
                                          .numLock = (modifiers & KMOD_NUM) != 0,
                                          .capsLock = (modifiers & KMOD_CAPS) != 0});
    // Zero stands for a combination that has no key word.
    if (word == 0) return {};
    // The word is only announced here, since the layout may make another character of the key.
    // Anything with Ctrl or Alt, or without a printable character, goes in at once, and OnKeyDown
    // then swallows text that follows it.
    if (!ctrl && !alt && TypesCharacter(word)) return {WindowKeyKind::Text, word};
    return {WindowKeyKind::Word, word};
}

// Joins the scan code of the announced word to the character that came as text. With 0x1579
// announced ('y' on the PC's layout) and 'z' typed, BiosKeyWord gets 0x15 and 0x7A. An announced
// word of 0 leaves the scan code 0.
uint16_t WindowTextKeyWord(char32_t character, uint16_t announced) {
    const int c = Cp437OfUnicode(character);
    // A character without a usable code page 437 code gives 0, which OnText leaves out.
    if (c <= 0) return 0;
    return BiosKeyWord(static_cast<uint8_t>(announced >> 8), static_cast<uint8_t>(c));
}
