// The window's keyboard as the PC keyboard would have given it: an SDL key
// event (physical key, the layout's key, modifiers) in, a BIOS key word or a
// host action out. Pure functions, so every key can be checked by a table.
#pragma once

#include <SDL2/SDL_keyboard.h>

#include <cstdint>

enum class WindowKeyKind : uint8_t {
    None,       // a key the PC keyboard does not have, or a modifier alone
    Word,       // word goes into the ring
    Text,       // a character key: the character comes from text input, which
                // knows the user's layout; word is what to give if none comes
    Break,      // Ctrl+Break (Ctrl+Pause, Ctrl+C)
    Screenshot, // the host's screenshot key
    Record,     // the host's key that starts and stops a recording
    FullScreen, // Alt+Enter
};

struct WindowKey {
    WindowKeyKind kind = WindowKeyKind::None;
    uint16_t word = 0;
};

// The host key that saves a screenshot: F12, which no program of the disk reads.
constexpr SDL_Scancode ScreenshotScancode = SDL_SCANCODE_F12;
// The host key that starts and stops a recording: F11, which no program reads either.
constexpr SDL_Scancode RecordScancode = SDL_SCANCODE_F11;

WindowKey WindowKeyOf(SDL_Scancode scancode, SDL_Keycode keycode, uint16_t modifiers);

// The key word for a character text input brought, typed on the key whose
// word was announced (its scan code is kept); 0 when code page 437 has no
// such character.
uint16_t WindowTextKeyWord(char32_t character, uint16_t announced);
