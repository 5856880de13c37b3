// A pseudo-terminal for the terminal front end's tests and tools: the
// program's side (slave) and the side that plays the terminal (master).
#pragma once

#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <string_view>

struct PseudoTerminal {
    int master = -1;
    int slave = -1;

    PseudoTerminal() = default;
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;
    ~PseudoTerminal() { Close(); }

    // A terminal of columns x rows (0 x 0: no size told); raw, the program's
    // side takes bytes as they come, without echo or line editing.
    bool Open(int columns = 0, int rows = 0, bool raw = false) {
        winsize size{};
        size.ws_col = static_cast<unsigned short>(columns);
        size.ws_row = static_cast<unsigned short>(rows);
        if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) return false;
        if (raw) {
            termios modes{};
            tcgetattr(slave, &modes);
            cfmakeraw(&modes);
            tcsetattr(slave, TCSANOW, &modes);
        }
        return true;
    }
    void Close() {
        if (master >= 0) close(master);
        if (slave >= 0) close(slave);
        master = slave = -1;
    }

    // What the program's side wrote, until it holds until or timeoutMs pass
    // without a byte.
    std::string ReadUntil(std::string_view until, int timeoutMs) const {
        std::string got;
        pollfd p{master, POLLIN, 0};
        while (got.find(until) == std::string::npos && poll(&p, 1, timeoutMs) > 0) {
            char buffer[256];
            const ssize_t n = read(master, buffer, sizeof buffer);
            if (n <= 0) break;
            got.append(buffer, static_cast<std::size_t>(n));
        }
        return got;
    }
};
