#include "platform/display/frontend.h"

#include <signal.h>
#include <unistd.h>

#include <cstdlib>

namespace {

const FrontEnd* running = nullptr;
void (*breakHandler)() = nullptr;

} // namespace

DisplayKind ChooseDisplay(DisplayKind asked) {
    if (asked != DisplayKind::Auto) return asked;
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (WindowFrontEnd() != nullptr && ((x && *x) || (wayland && *wayland)))
        return DisplayKind::Window;
    if (isatty(0) && isatty(1)) return DisplayKind::Terminal;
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
    if (!chosen->start(error)) {
        // A display that was only guessed at (a stale DISPLAY, say) is no
        // reason to fail: the user asked for nothing and gets the next best.
        if (kind != DisplayKind::Window || TheMachine().settings.display != DisplayKind::Auto)
            return false;
        chosen = isatty(0) && isatty(1) ? &TerminalFrontEnd() : &HeadlessFrontEnd();
        error.clear();
        if (!chosen->start(error)) return false;
    }
    running = chosen;
    return true;
}

void StopFrontEnd() {
    if (running == nullptr) return;
    const FrontEnd* stopping = running;
    running = nullptr;
    stopping->stop();
}

void EmergencyRestoreFrontEnd() {
    if (running != nullptr) running->emergencyRestore();
}

void RequestBreak() {
    Machine& m = TheMachine();
    m.breakRequests.fetch_add(1);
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
