#include "platform/display/terminal_caps.h"

#include <sys/ioctl.h>

#include <cstdlib>
#include <string_view>

TerminalCapabilities CapabilitiesFor(const char* colorTerm, const char* term) {
    TerminalCapabilities caps;
    const std::string_view colour = colorTerm ? colorTerm : "";
    if (colour == "truecolor" || colour == "24bit") caps.depth = ColourDepth::TrueColour;
    // The Linux console and the old DEC terminals take no cursor styles and
    // would show the request as text; everything xterm-like does.
    const std::string_view name = term ? term : "";
    caps.cursorStyles = !(name.empty() || name == "dumb" || name.starts_with("linux") ||
                          name.starts_with("vt") || name.starts_with("cons"));
    return caps;
}

TerminalCapabilities DetectTerminalCapabilities() {
    return CapabilitiesFor(std::getenv("COLORTERM"), std::getenv("TERM"));
}

TerminalSize QueryTerminalSize(int fd) {
    winsize size{};
    if (ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) return {80, 25};
    return {size.ws_col, size.ws_row};
}
