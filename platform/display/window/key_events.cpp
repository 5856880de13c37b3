// Key events and text input as the PC's key words: a character key waits
// for its text, which gives the character the layout makes of it.
#include <string>
#include <vector>

#include "platform/base/codepage437.h"
#include "platform/base/keys.h"
#include "platform/display/frontend.h"
#include "platform/display/window/inner/keys.h"
#include "platform/display/window/inner/presenter.h"
#include "platform/machine/keyboard.h"

namespace {

using namespace window_inner;

// A key just went in: the machine is watched closely until it shows.
void NoteKey(Presenter& p) {
    const Clock::time_point now = Clock::now();
    p.keyWatchUntil = now + FrameInterval;
    TraceKey(p.trace, now);
}

void Push(Presenter& p, uint16_t word) {
    if (word == 0) return;
    PushKey(word);
    NoteKey(p);
}

// A failure's last screen: any key lets it go, but for F12 and Alt+Enter,
// which still do their work on it, and a key held since before the end.
void OnKeyDownWhileHolding(Presenter& p, const WindowKey& key, const SDL_KeyboardEvent& e) {
    if (key.kind == WindowKeyKind::None || e.repeat) return;
    if (key.kind == WindowKeyKind::Screenshot) {
        SaveScreenshot(p);
    } else if (key.kind == WindowKeyKind::FullScreen) {
        ToggleFullScreen(p);
    } else {
        Sdl().HideWindow(p.window);
        ReleaseLastScreen();
    }
}

} // namespace

namespace window_inner {

// A key event whose character never came as text goes in as the PC gives it.
void GiveUpWaitingForText(Presenter& p) {
    if (!p.textAwaited) return;
    p.textAwaited = false;
    Push(p, p.announced);
}

void OnKeyDown(Presenter& p, const SDL_KeyboardEvent& e) {
    const SdlFunctions& sdl = Sdl();
    GiveUpWaitingForText(p);
    p.swallowText = false;
    // Right Alt is Alt where the layout makes no AltGr of it (a US layout).
    uint16_t modifiers = e.keysym.mod;
    if ((modifiers & KMOD_RALT) && sdl.GetKeyFromScancode(SDL_SCANCODE_RALT) != SDLK_MODE)
        modifiers |= KMOD_LALT;
    const WindowKey key = WindowKeyOf(e.keysym.scancode, e.keysym.sym, modifiers);
    if (p.holding) {
        OnKeyDownWhileHolding(p, key, e);
        return;
    }
    switch (key.kind) {
    case WindowKeyKind::None:
        return;
    case WindowKeyKind::Word:
        Push(p, key.word);
        p.swallowText = true;
        return;
    case WindowKeyKind::Text:
        p.textAwaited = true;
        p.announced = key.word;
        p.announcedAt = Clock::now();
        return;
    case WindowKeyKind::Break:
        p.swallowText = true;
        RequestBreak(); // may end this process
        return;
    case WindowKeyKind::Screenshot:
        p.swallowText = true;
        if (!e.repeat) SaveScreenshot(p);
        return;
    case WindowKeyKind::Record:
        p.swallowText = true;
        if (!e.repeat) ToggleRecording(p);
        return;
    case WindowKeyKind::FullScreen:
        p.swallowText = true;
        if (!e.repeat) ToggleFullScreen(p);
        return;
    }
}

void OnText(Presenter& p, const char* utf8) {
    if (p.holding) return;
    if (p.swallowText) {
        p.swallowText = false;
        return;
    }
    // Text that is not well-formed UTF-8 types nothing: an overlong form
    // must not pass for the character it imitates. A key event waiting for
    // it still goes in as the PC gives it.
    std::u32string characters;
    if (!DecodeUtf8(utf8, characters)) return;
    std::vector<uint16_t> words;
    for (const char32_t u : characters) {
        // Text without its key event (an input method, a paste) gets the
        // scan code the character has on the PC's own layout, as typed.
        const uint16_t announced =
            p.textAwaited ? p.announced
                          : (u < 0x80 ? KeyWordForCharacter(static_cast<uint8_t>(u)) : 0);
        p.textAwaited = false;
        if (const uint16_t word = WindowTextKeyWord(u, announced)) words.push_back(word);
    }
    if (!words.empty()) {
        PushKeys(words);
        NoteKey(p);
    }
}

} // namespace window_inner
