#include "platform/display/frontend.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace {

// Set before the front end's thread starts: that thread may stop it (Ctrl+C
// on the host) as soon as it runs, and a signal handler may restore it.
std::atomic<const FrontEnd*> running{nullptr};
void (*breakHandler)() = nullptr;

} // namespace

std::string WhyNoTerminal() {
    const bool in = isatty(STDIN_FILENO), out = isatty(STDOUT_FILENO);
    if (!in && !out) return "standard input and output are not a terminal";
    if (!in) return "standard input is not a terminal";
    if (!out) return "standard output is not a terminal";
    const char* term = std::getenv("TERM");
    if (term == nullptr || *term == '\0') return "TERM is not set, so the terminal is not known";
    if (std::strcmp(term, "dumb") == 0) return "the terminal (TERM=dumb) takes no escape sequences";
    return "";
}

DisplayKind ChooseDisplay(DisplayKind asked) {
    if (asked != DisplayKind::Auto) return asked;
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (WindowFrontEnd() != nullptr && ((x && *x) || (wayland && *wayland)))
        return DisplayKind::Window;
    if (WhyNoTerminal().empty()) return DisplayKind::Terminal;
    return DisplayKind::Headless;
}

bool StartFrontEnd(DisplayKind kind, std::string& error) {
    const FrontEnd* chosen = &HeadlessFrontEnd();
    if (kind == DisplayKind::Terminal) chosen = &TerminalFrontEnd();
    if (kind == DisplayKind::Window) {
        chosen = WindowFrontEnd();
        if (chosen == nullptr) {
            error = "vpc: this build has no window front end; use VPC_DISPLAY=terminal";
            return false;
        }
    }
    running.store(chosen);
    if (!chosen->start(error)) {
        running.store(nullptr);
        // A display that was only guessed at (a stale DISPLAY, say) is no
        // reason to fail: the user asked for nothing and gets the next best.
        if (kind != DisplayKind::Window || TheMachine().settings.display != DisplayKind::Auto)
            return false;
        chosen = WhyNoTerminal().empty() ? &TerminalFrontEnd() : &HeadlessFrontEnd();
        error.clear();
        running.store(chosen);
        if (!chosen->start(error)) {
            running.store(nullptr);
            return false;
        }
    }
    return true;
}

void StopFrontEnd() {
    if (const FrontEnd* stopping = running.exchange(nullptr)) stopping->stop();
}

void EmergencyRestoreFrontEnd() {
    if (const FrontEnd* shown = running.load()) shown->emergencyRestore();
}

void RequestBreak() {
    Machine& m = TheMachine();
    const pid_t foreground = m.foregroundPid.load();
    if (foreground > 0 && foreground != getpid()) {
        kill(foreground, SIGINT);
        return;
    }
    if (breakHandler != nullptr) {
        breakHandler();
        return;
    }
    signal(SIGINT, SIG_DFL);
    raise(SIGINT);
}

void SetBreakHandler(void (*handler)()) {
    breakHandler = handler;
}
