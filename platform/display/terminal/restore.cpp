#include "platform/display/terminal/inner/restore.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "platform/base/write_all.h"
#include "platform/display/terminal/inner/output.h"

namespace {

enum TerminalState : int { Free, Held, Suspended };

struct HeldTerminal {
    termios saved{};
    termios raw{};
    int inputFd = -1;
    int outputFd = -1;
    pid_t owner = 0; // a forked child must not give back its parent's terminal
    // Each text twice: as it is, and with the keyboard protocol turned on or
    // off, which the front end asks for only once the terminal has answered.
    char takeOver[2][40] = {};
    std::size_t takeOverLength[2] = {};
    char giveBack[2][72] = {};
    std::size_t giveBackLength[2] = {};
    std::atomic<int> keyboardProtocol{0};
    std::atomic<int> state{Free};
    std::atomic<bool> repaint{false};
};

HeldTerminal terminal;

void WriteGiveBack() {
    const int k = terminal.keyboardProtocol.load();
    WriteAll(terminal.outputFd, terminal.giveBack[k], terminal.giveBackLength[k]);
}

void WriteTakeOver() {
    const int k = terminal.keyboardProtocol.load();
    WriteAll(terminal.outputFd, terminal.takeOver[k], terminal.takeOverLength[k]);
}

// Enough for a screenful of complaints; a program that writes more than
// this while it runs has its later lines counted, not kept.
constexpr std::size_t CaughtErrorCapacity = 32 * 1024;

struct CaughtErrors {
    std::atomic<int> readFd{-1};
    int savedFd = -1;
    pid_t owner = 0;
    char text[CaughtErrorCapacity] = {};
    std::atomic<std::size_t> length{0};
    std::atomic<std::size_t> dropped{0};
    std::atomic<bool> draining{false};
};

CaughtErrors caught;

static_assert(std::atomic<int>::is_always_lock_free, "the give-back runs in signal handlers");
static_assert(std::atomic<std::size_t>::is_always_lock_free, "so does the error release");

// The terminal's modes may only be set by the job in the foreground; a
// background job that tried would be stopped for it.
bool InForeground() {
    return tcgetpgrp(terminal.inputFd) == getpgrp();
}

} // namespace

bool TakeOverTerminal(int inputFd, int outputFd, bool cursorStyles, std::string& error,
                      bool lineDrawing) {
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
    terminal.keyboardProtocol.store(0);
    for (int k = 0; k < 2; ++k) {
        const std::string giveBack = TerminalGiveBackSequence(cursorStyles, k == 1, lineDrawing);
        const std::string takeOver = TerminalTakeOverSequence(k == 1);
        if (giveBack.size() > sizeof terminal.giveBack[k] ||
            takeOver.size() > sizeof terminal.takeOver[k]) {
            error = "vpc: the terminal's reset text does not fit its buffer";
            return false;
        }
        std::memcpy(terminal.giveBack[k], giveBack.data(), giveBack.size());
        terminal.giveBackLength[k] = giveBack.size();
        std::memcpy(terminal.takeOver[k], takeOver.data(), takeOver.size());
        terminal.takeOverLength[k] = takeOver.size();
    }
    terminal.saved = saved;
    terminal.inputFd = inputFd;
    terminal.outputFd = outputFd;
    terminal.owner = getpid();

    termios raw = saved;
    cfmakeraw(&raw);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    terminal.raw = raw;
    if (tcsetattr(inputFd, TCSANOW, &raw) != 0) {
        error = std::string("vpc: cannot put the terminal in raw mode: ") + std::strerror(errno);
        return false;
    }
    terminal.state.store(Held);
    WriteTakeOver();
    return true;
}

void UseKeyboardProtocol() {
    if (!TerminalHeld() || terminal.keyboardProtocol.load()) return;
    // Turned off at every way out from here on before it is turned on: a
    // give-back that comes first pops a stack that is empty, which does
    // no harm.
    terminal.keyboardProtocol.store(1);
    // What the take-over with the protocol adds to the one already written.
    const std::size_t written = terminal.takeOverLength[0];
    WriteAll(terminal.outputFd, terminal.takeOver[1] + written,
             terminal.takeOverLength[1] - written);
}

void GiveBackTerminal() {
    if (getpid() != terminal.owner) return;
    const int was = terminal.state.exchange(Free);
    if (was != Held) return; // a suspended terminal was given back at the stop
    const int savedErrno = errno;
    WriteGiveBack();
    tcsetattr(terminal.inputFd, TCSANOW, &terminal.saved);
    errno = savedErrno;
}

bool TerminalHeld() {
    return getpid() == terminal.owner && terminal.state.load() == Held;
}

void SuspendTerminal() {
    if (getpid() != terminal.owner) return;
    int expected = Held;
    if (!terminal.state.compare_exchange_strong(expected, Suspended)) return;
    const int savedErrno = errno;
    if (InForeground()) {
        WriteGiveBack();
        tcsetattr(terminal.inputFd, TCSANOW, &terminal.saved);
    }
    errno = savedErrno;
}

void ResumeTerminal() {
    if (getpid() != terminal.owner || terminal.state.load() == Free) return;
    const int savedErrno = errno;
    if (InForeground()) {
        tcsetattr(terminal.inputFd, TCSANOW, &terminal.raw);
        int expected = Suspended;
        terminal.state.compare_exchange_strong(expected, Held);
        // The terminal's own screen may hold anything now: a repaint
        // draws every cell, whatever the front end thinks is shown.
        WriteTakeOver();
        terminal.repaint.store(true);
    }
    errno = savedErrno;
}

bool TakeRepaintRequest() {
    return terminal.repaint.exchange(false);
}

int CaptureStandardError() {
    if (caught.readFd.load() >= 0) return caught.readFd.load();
    int errors[2];
    if (pipe2(errors, O_CLOEXEC | O_NONBLOCK) != 0) return -1;
    const int saved = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    // Children write to the pipe as their standard error: their end must
    // block as a file would, and be inherited.
    if (saved < 0 || fcntl(errors[1], F_SETFL, 0) != 0 || dup2(errors[1], STDERR_FILENO) < 0) {
        if (saved >= 0) close(saved);
        close(errors[0]);
        close(errors[1]);
        return -1;
    }
    close(errors[1]);
    caught.savedFd = saved;
    caught.owner = getpid();
    caught.length.store(0);
    caught.dropped.store(0);
    caught.readFd.store(errors[0]);
    return errors[0];
}

void DrainStandardError() {
    const int fd = caught.readFd.load();
    if (fd < 0 || caught.draining.exchange(true)) return;
    for (;;) {
        char chunk[4096];
        const ssize_t n = read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        const std::size_t have = caught.length.load();
        const std::size_t room = CaughtErrorCapacity - have;
        const std::size_t kept = static_cast<std::size_t>(n) < room ? n : room;
        std::memcpy(caught.text + have, chunk, kept);
        caught.length.store(have + kept);
        caught.dropped.fetch_add(static_cast<std::size_t>(n) - kept);
    }
    caught.draining.store(false);
}

void ReleaseStandardError() {
    if (getpid() != caught.owner) return;
    const int savedErrno = errno;
    DrainStandardError();
    const int fd = caught.readFd.exchange(-1);
    if (fd < 0) {
        errno = savedErrno;
        return;
    }
    dup2(caught.savedFd, STDERR_FILENO);
    close(caught.savedFd);
    close(fd);
    WriteAll(STDERR_FILENO, caught.text, caught.length.load());
    if (const std::size_t dropped = caught.dropped.load(); dropped > 0) {
        char note[96] = "vpc: ";
        std::size_t at = std::strlen(note);
        char digits[24];
        int count = 0;
        for (std::size_t n = dropped; n > 0 || count == 0; n /= 10)
            digits[count++] = static_cast<char>('0' + n % 10);
        while (count > 0)
            note[at++] = digits[--count];
        const char tail[] = " more bytes of error output did not fit and were left out\n";
        std::memcpy(note + at, tail, sizeof tail - 1);
        WriteAll(STDERR_FILENO, note, at + sizeof tail - 1);
    }
    errno = savedErrno;
}
