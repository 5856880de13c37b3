#include "platform/display/canvas/inner/keys.h"

#include "platform/base/codepage437.h"
#include "platform/base/keys.h"
#include "platform/base/pc_keyboard.h"

namespace {

// The PC key under each of the browser's physical key codes. F12 and F11
// are not here: they are the host's screenshot and recording keys.
struct BrowserKey {
    std::string_view code;
    PcKey key;
};
constexpr BrowserKey browserKeys[] = {
    {"Escape", PcKey::Esc},
    {"Digit1", PcKey::Digit1},
    {"Digit2", PcKey::Digit2},
    {"Digit3", PcKey::Digit3},
    {"Digit4", PcKey::Digit4},
    {"Digit5", PcKey::Digit5},
    {"Digit6", PcKey::Digit6},
    {"Digit7", PcKey::Digit7},
    {"Digit8", PcKey::Digit8},
    {"Digit9", PcKey::Digit9},
    {"Digit0", PcKey::Digit0},
    {"Minus", PcKey::Minus},
    {"Equal", PcKey::Equals},
    {"Backspace", PcKey::Backspace},
    {"Tab", PcKey::Tab},
    {"KeyQ", PcKey::Q},
    {"KeyW", PcKey::W},
    {"KeyE", PcKey::E},
    {"KeyR", PcKey::R},
    {"KeyT", PcKey::T},
    {"KeyY", PcKey::Y},
    {"KeyU", PcKey::U},
    {"KeyI", PcKey::I},
    {"KeyO", PcKey::O},
    {"KeyP", PcKey::P},
    {"BracketLeft", PcKey::LeftBracket},
    {"BracketRight", PcKey::RightBracket},
    {"Enter", PcKey::Enter},
    {"KeyA", PcKey::A},
    {"KeyS", PcKey::S},
    {"KeyD", PcKey::D},
    {"KeyF", PcKey::F},
    {"KeyG", PcKey::G},
    {"KeyH", PcKey::H},
    {"KeyJ", PcKey::J},
    {"KeyK", PcKey::K},
    {"KeyL", PcKey::L},
    {"Semicolon", PcKey::Semicolon},
    {"Quote", PcKey::Apostrophe},
    {"Backquote", PcKey::Grave},
    {"Backslash", PcKey::Backslash},
    {"KeyZ", PcKey::Z},
    {"KeyX", PcKey::X},
    {"KeyC", PcKey::C},
    {"KeyV", PcKey::V},
    {"KeyB", PcKey::B},
    {"KeyN", PcKey::N},
    {"KeyM", PcKey::M},
    {"Comma", PcKey::Comma},
    {"Period", PcKey::Period},
    {"Slash", PcKey::Slash},
    {"IntlBackslash", PcKey::Key102},
    {"Space", PcKey::Space},
    {"F1", PcKey::F1},
    {"F2", PcKey::F2},
    {"F3", PcKey::F3},
    {"F4", PcKey::F4},
    {"F5", PcKey::F5},
    {"F6", PcKey::F6},
    {"F7", PcKey::F7},
    {"F8", PcKey::F8},
    {"F9", PcKey::F9},
    {"F10", PcKey::F10},
    {"Insert", PcKey::Insert},
    {"Delete", PcKey::Delete},
    {"Home", PcKey::Home},
    {"End", PcKey::End},
    {"PageUp", PcKey::PageUp},
    {"PageDown", PcKey::PageDown},
    {"ArrowUp", PcKey::Up},
    {"ArrowDown", PcKey::Down},
    {"ArrowLeft", PcKey::Left},
    {"ArrowRight", PcKey::Right},
    {"Numpad7", PcKey::Keypad7},
    {"Numpad8", PcKey::Keypad8},
    {"Numpad9", PcKey::Keypad9},
    {"Numpad4", PcKey::Keypad4},
    {"Numpad5", PcKey::Keypad5},
    {"Numpad6", PcKey::Keypad6},
    {"Numpad1", PcKey::Keypad1},
    {"Numpad2", PcKey::Keypad2},
    {"Numpad3", PcKey::Keypad3},
    {"Numpad0", PcKey::Keypad0},
    {"NumpadDecimal", PcKey::KeypadPeriod},
    {"NumpadSubtract", PcKey::KeypadMinus},
    {"NumpadAdd", PcKey::KeypadPlus},
    {"NumpadMultiply", PcKey::KeypadMultiply},
    {"NumpadDivide", PcKey::KeypadDivide},
    {"NumpadEnter", PcKey::KeypadEnter},
};

PcKey PcKeyOf(std::string_view code) {
    for (const BrowserKey& k : browserKeys)
        if (k.code == code) return k.key;
    return PcKey::None;
}

// The one character key names, when it names a single character: the
// character the user's layout put on the key; 0 for a key name.
char32_t SingleCharacter(std::string_view key) {
    if (key.empty()) return 0;
    const auto byte = [&](std::size_t i) { return static_cast<uint8_t>(key[i]); };
    const uint8_t first = byte(0);
    std::size_t length = first < 0x80 ? 1 : (first >> 5) == 6 ? 2 : (first >> 4) == 14 ? 3 : 4;
    if (length != key.size()) return 0;
    char32_t c = length == 1   ? first
                 : length == 2 ? first & 0x1F
                 : length == 3 ? first & 0x0F
                               : first & 0x07;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return 0;
        c = (c << 6) | (byte(i) & 0x3F);
    }
    return c;
}

// A word the key gives as a character (the typewriter keys, Space, Enter
// and the keypad's digits) rather than as an extended key.
bool TypesCharacter(uint16_t word) {
    const uint8_t ascii = word & 0xFF;
    return ascii >= 0x20 && ascii != 0xE0;
}

} // namespace

CanvasKey CanvasKeyOf(std::string_view code, std::string_view key, CanvasModifiers modifiers) {
    const bool shift = modifiers.shift, ctrl = modifiers.ctrl && !modifiers.altGraph;
    // AltGr picks characters on most layouts: it is not Alt.
    const bool alt = modifiers.alt && !modifiers.altGraph;
    if ((code == "Enter" || code == "NumpadEnter") && alt) return {CanvasKeyKind::FullScreen, 0};
    if (code == "F12") return {CanvasKeyKind::Screenshot, 0};
    if (code == "F11") return {CanvasKeyKind::Record, 0};
    if (ctrl && (code == "Pause" || key == "Cancel")) return {CanvasKeyKind::Break, 0};
    if (ctrl && !alt && (key == "c" || key == "C")) return {CanvasKeyKind::Break, 0};

    PcKey pc = PcKeyOf(code);
    if (pc == PcKey::None) return {};
    const char32_t character = SingleCharacter(key);
    // With Ctrl or Alt a letter means the letter the layout puts on the key,
    // so Alt+X is Alt+X on every layout.
    if ((ctrl || alt) &&
        ((character >= 'a' && character <= 'z') || (character >= 'A' && character <= 'Z')))
        pc = PcKeyTyping(static_cast<uint8_t>(character | 0x20));
    const uint16_t word = PcKeyWord(pc, {.shift = shift,
                                         .ctrl = ctrl,
                                         .alt = alt,
                                         .numLock = modifiers.numLock,
                                         .capsLock = modifiers.capsLock});
    if (word == 0) return {};
    // A character key types what the user's layout gives, on the key's scan
    // code; a character code page 437 lacks is no key at all.
    if (!ctrl && !alt && TypesCharacter(word) && character != 0 && code.substr(0, 6) != "Numpad") {
        const int c = Cp437OfUnicode(character);
        if (c <= 0) return {};
        return {CanvasKeyKind::Word,
                BiosKeyWord(static_cast<uint8_t>(word >> 8), static_cast<uint8_t>(c))};
    }
    return {CanvasKeyKind::Word, word};
}
