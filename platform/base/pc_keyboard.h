// The PC's keyboard: every key of the US 102-key layout and the BIOS key
// word (scan code high, ASCII low) it gives alone and with Shift, Ctrl or
// Alt. A front end (the window, the terminal, a browser) names the key its
// user pressed and the modifiers held, and takes the word from here; none
// of them knows the PC's codes.
#pragma once

#include <cstdint>

// The keys, row by row as they lie on the keyboard. The grey keys between
// the typewriter keys and the keypad are separate from the keypad's own.
enum class PcKey : uint8_t {
    None, // no key of the PC keyboard
    Esc,
    Digit1,
    Digit2,
    Digit3,
    Digit4,
    Digit5,
    Digit6,
    Digit7,
    Digit8,
    Digit9,
    Digit0,
    Minus,
    Equals,
    Backspace,
    Tab,
    Q,
    W,
    E,
    R,
    T,
    Y,
    U,
    I,
    O,
    P,
    LeftBracket,
    RightBracket,
    Enter,
    A,
    S,
    D,
    F,
    G,
    H,
    J,
    K,
    L,
    Semicolon,
    Apostrophe,
    Grave,
    Backslash,
    Z,
    X,
    C,
    V,
    B,
    N,
    M,
    Comma,
    Period,
    Slash,
    Key102, // the extra key beside the left Shift on European keyboards
    Space,
    F1,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
    Insert,
    Delete,
    Home,
    End,
    PageUp,
    PageDown,
    Up,
    Down,
    Left,
    Right,
    Keypad7,
    Keypad8,
    Keypad9,
    Keypad4,
    Keypad5,
    Keypad6,
    Keypad1,
    Keypad2,
    Keypad3,
    Keypad0,
    KeypadPeriod,
    KeypadMinus,
    KeypadPlus,
    KeypadMultiply,
    KeypadDivide,
    KeypadEnter,
};

// What is held, and which locks are on, as the key goes down. Of several
// held, Alt counts before Ctrl and Ctrl before Shift, as in the BIOS.
struct PcModifiers {
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
    bool numLock = false;
    bool capsLock = false;
};

// The key word the BIOS puts in the ring for the key; 0 where it gives none
// (Ctrl+1, Alt with a keypad digit).
uint16_t PcKeyWord(PcKey key, PcModifiers modifiers);

// The typewriter key that types a character, with or without Shift, or
// with Ctrl for a control code; PcKey::None for a character no key types.
PcKey PcKeyTyping(uint8_t ascii);
