#include "platform/display/terminal/inner/caps.h"

#include <sys/ioctl.h>

#include <cstdlib>
#include <string_view>

namespace {

struct NamedKind {
    const char* name;
    PictureKind kind;
};
constexpr NamedKind pictureKinds[] = {
    {"halfblocks", PictureKind::HalfBlocks}, {"quadrants", PictureKind::Quadrants},
    {"sextants", PictureKind::Sextants},     {"sixel", PictureKind::Sixel},
    {"kitty", PictureKind::Kitty},           {"cells", PictureKind::ColourCells},
};

} // namespace

const char* PictureKindName(PictureKind kind) {
    for (const NamedKind& k : pictureKinds)
        if (k.kind == kind) return k.name;
    return "?";
}

PictureKind PictureKindIn(PictureKind kind, TerminalCharset charset) {
    if (charset == TerminalCharset::Utf8 || IsPixelKind(kind)) return kind;
    return PictureKind::ColourCells;
}

TerminalCapabilities CapabilitiesFor(const char* colorTerm, const char* term, const char* tmux) {
    TerminalCapabilities caps;
    const std::string_view colour = colorTerm ? colorTerm : "";
    const std::string_view name = term ? term : "";
    // xterm-256color, screen-256color, rxvt-unicode-256color, ...
    if (name.find("256col") != std::string_view::npos) caps.depth = ColourDepth::Ansi256;
    if (colour == "truecolor" || colour == "24bit") caps.depth = ColourDepth::TrueColour;
    // The Linux console and the old DEC terminals take no cursor styles and
    // would show the request as text; everything xterm-like does.
    const bool plain = name.empty() || name == "dumb";
    const bool console = name.starts_with("linux") || name.starts_with("cons");
    caps.cursorStyles = !(plain || console || name.starts_with("vt"));
    if (console || plain) caps.symbols = PictureKind::HalfBlocks;
    const bool inTmux = (tmux && *tmux) || name.starts_with("tmux");
    caps.screen = !inTmux && name.starts_with("screen");
    caps.multiplexed = inTmux || caps.screen;
    // The Linux console has no pixels to offer and would show the kitty
    // question as text: it is not asked.
    caps.mayAnswer = !(plain || console);
    return caps;
}

TerminalCapabilities DetectTerminalCapabilities() {
    return CapabilitiesFor(std::getenv("COLORTERM"), std::getenv("TERM"), std::getenv("TMUX"));
}

TerminalSize QueryTerminalSize(int fd) {
    winsize size{};
    if (ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) return {80, 25};
    return {size.ws_col, size.ws_row, size.ws_xpixel, size.ws_ypixel};
}
