// The page's keyboard as the PC keyboard would have given it: a browser key
// event (its physical key code, the character the user's layout gives, the
// modifiers) in, a BIOS key word or a host action out. Pure, so every key
// can be checked by a table.
#pragma once

#include <cstdint>
#include <string_view>

enum class CanvasKeyKind : uint8_t {
    None,       // a key the PC keyboard does not have, or a modifier alone
    Word,       // word goes into the ring
    Break,      // Ctrl+Break (Ctrl+Pause, Ctrl+C)
    Screenshot, // F12, the host's screenshot key
    FullScreen, // Alt+Enter
    Record,     // F11, the host's recording key
};

struct CanvasKey {
    CanvasKeyKind kind = CanvasKeyKind::None;
    uint16_t word = 0;
};

struct CanvasModifiers {
    bool shift = false, ctrl = false, alt = false, altGraph = false;
    bool numLock = false, capsLock = false;
};

// code: KeyboardEvent.code ("KeyA", "ArrowUp"); key: KeyboardEvent.key,
// the character the layout gives ("a", "é") or a key name ("Enter").
CanvasKey CanvasKeyOf(std::string_view code, std::string_view key, CanvasModifiers modifiers);
