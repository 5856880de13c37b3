/*
 * Switches a terminal to raw mode and undoes that on the way out, signal handlers included.
 * TakeOverTerminal reads the modes and builds the restoring text beforehand and parks both in one
 * static record, so GiveBackTerminal only has to send what is there. The held flag goes up once
 * raw mode is in force, and whoever swaps it back to false does the restoring.
 */
#include "platform/display/terminal_restore.h"

#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "platform/display/terminal_output.h"

namespace {

struct HeldTerminal {
    termios saved{};
    int inputFd = -1;
    int outputFd = -1;
    pid_t owner = 0; // a forked child must not give back its parent's terminal
    char giveBack[64] = {};
    std::size_t giveBackLength = 0;
    std::atomic<bool> held{false};
};

HeldTerminal terminal;

static_assert(std::atomic<bool>::is_always_lock_free, "the give-back runs in signal handlers");

void WriteAll(int fd, const char* data, std::size_t length) {
    while (length > 0) {
        const ssize_t n = write(fd, data, length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return; // the terminal is gone; nothing more to do for it
        data += n;
        length -= static_cast<std::size_t>(n);
    }
}

} // namespace

bool TakeOverTerminal(int inputFd, int outputFd, bool cursorStyles, std::string& error) {
    if (!isatty(inputFd) || !isatty(outputFd)) {
        error = "vpc: the terminal display needs a terminal on standard input and output; "
                "use VPC_DISPLAY=headless";
        return false;
    }
    termios saved{};
    if (tcgetattr(inputFd, &saved) != 0) {
        error = std::string("vpc: cannot read the terminal's modes: ") + std::strerror(errno);
        return false;
    }
    const std::string giveBack = TerminalGiveBackSequence(cursorStyles);
    // The length is kept apart and no terminator is copied, so a text of exactly 64 bytes still
    // fits.
    if (giveBack.size() > sizeof terminal.giveBack) {
        error = "vpc: the terminal's reset text does not fit its buffer";
        return false;
    }
    std::memcpy(terminal.giveBack, giveBack.data(), giveBack.size());
    terminal.giveBackLength = giveBack.size();
    terminal.saved = saved;
    terminal.inputFd = inputFd;
    terminal.outputFd = outputFd;
    terminal.owner = getpid();

    termios raw = saved;
    cfmakeraw(&raw);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    if (tcsetattr(inputFd, TCSANOW, &raw) != 0) {
        error = std::string("vpc: cannot put the terminal in raw mode: ") + std::strerror(errno);
        return false;
    }
    terminal.held.store(true);
    const std::string takeOver = TerminalTakeOverSequence();
    WriteAll(outputFd, takeOver.data(), takeOver.size());
    return true;
}

void GiveBackTerminal() {
    // The owner test comes first, so a forked child leaves without touching its copy of the flag.
    // The exchange lets one caller through: a signal handler that interrupts a give-back finds
    // false and returns.
    if (getpid() != terminal.owner || !terminal.held.exchange(false)) return;
    // A handler may interrupt code that is about to read errno, so the calls below must not leave
    // their own value in it.
    const int savedErrno = errno;
    WriteAll(terminal.outputFd, terminal.giveBack, terminal.giveBackLength);
    tcsetattr(terminal.inputFd, TCSANOW, &terminal.saved);
    errno = savedErrno;
}

bool TerminalHeld() {
    return getpid() == terminal.owner && terminal.held.load();
}
