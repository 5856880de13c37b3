// What the user's terminal can do, as far as its environment and its own
// answers tell: colour depth, cursor styles, how pictures are drawn and its size.
#pragma once

#include <string>

#include "platform/display/frontend_settings.h"
#include "platform/display/terminal/inner/output.h"

// Sixel and kitty send pixels; the rest draw with block symbols.
constexpr bool IsPixelKind(PictureKind kind) {
    return kind == PictureKind::Sixel || kind == PictureKind::Kitty;
}

const char* PictureKindName(PictureKind kind);

struct TerminalCapabilities {
    // As far as the environment tells: 24 bits where COLORTERM says so, 256
    // where TERM names a 256-colour terminal. The terminal's answers may
    // tell more (ChooseColourDepth).
    ColourDepth depth = ColourDepth::Ansi16;
    bool cursorStyles = false; // DECSCUSR: underline and block cursors
    // Symbols only where the font surely has them: the Linux console's
    // fonts have half blocks but no quadrants.
    PictureKind symbols = PictureKind::Quadrants;
    // A multiplexer (tmux, screen) sits between us and the terminal: only
    // what it passes through can be used.
    bool multiplexed = false;
    // Which multiplexer: tmux keeps its questions to itself and answers for
    // itself; screen may hand them on to the terminal outside, whose answer
    // then says nothing of what screen passes on.
    bool screen = false;
    // Whether the terminal is asked what it can draw.
    bool mayAnswer = false;
    // What the terminal reads its bytes as: the locale's codeset.
    TerminalCharset charset = TerminalCharset::Utf8;
};

// The kind a picture is drawn in where the terminal reads charset: block
// symbols need UTF-8, and become cells of one colour without it.
PictureKind PictureKindIn(PictureKind kind, TerminalCharset charset);

// From the values of COLORTERM, TERM and TMUX (any may be null).
TerminalCapabilities CapabilitiesFor(const char* colorTerm, const char* term,
                                     const char* tmux = nullptr);
// From this process's environment.
TerminalCapabilities DetectTerminalCapabilities();

struct TerminalSize {
    int columns = 0;
    int rows = 0;
    // The terminal's text area in pixels, 0 when it does not say.
    int pixelWidth = 0;
    int pixelHeight = 0;
    bool operator==(const TerminalSize&) const = default;
};

// The size of the terminal on the descriptor; a terminal that will not say
// counts as the PC's 80 x 25.
TerminalSize QueryTerminalSize(int fd);
