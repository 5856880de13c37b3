#include "platform/display/frontend.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

namespace {

// The front end shown, from its start to its stop. A stop may come from any
// thread (the front end's own, on Ctrl+C at the host's keyboard), from a
// signal's ending thread while the program ends too, and from a forked child,
// which must leave its parent's display alone.
struct Lifecycle {
    // Held by a start or a stop from beginning to end: a second stop waits
    // until the display is given back.
    std::mutex stopping;
    // Set before the front end opens: a signal handler may give its display
    // back, and its thread may stop it, as soon as they run.
    std::atomic<const FrontEnd*> shown{nullptr};
    std::atomic<pid_t> owner{0};
    std::thread thread;
    std::atomic<std::thread::id> threadId{}; // set by the thread itself, read by it at once
    std::atomic<bool> stopRequested{false};
    FrontEndSettings settings; // what the one opening asked of it
    bool exitHookInstalled = false;

    // The thread says how its open went.
    std::mutex opening;
    std::condition_variable opened;
    bool openDone = false;
    bool openOk = false;
    std::string openError;

    // What a stop or a held last screen waits for: the thread's end, the
    // user's let-go, or the display gone under the thread.
    std::mutex state;
    std::condition_variable stateChanged;
    bool finished = false;
    bool lost = false;
    bool holding = false;
    bool released = false;
};

Lifecycle lifecycle;
void (*breakHandler)() = nullptr;
void (*hangUpHandler)() = nullptr;

// How long a child gets to end after its hang-up before the host goes anyway.
constexpr auto ChildEndWait = std::chrono::seconds(2);

template <class Change> void ChangeState(Change change) {
    std::lock_guard<std::mutex> held(lifecycle.state);
    change();
    lifecycle.stateChanged.notify_all();
}

void ReportOpen(bool ok, const std::string& error) {
    std::lock_guard<std::mutex> lock(lifecycle.opening);
    lifecycle.openDone = true;
    lifecycle.openOk = ok;
    lifecycle.openError = error;
    lifecycle.opened.notify_all();
}

void RunFrontEnd(const FrontEnd* shown) {
    lifecycle.threadId.store(std::this_thread::get_id());
    // Named, so its cost can be told from the program's (tools/termbench).
    const std::string name = std::string("vpc-") + shown->name;
    pthread_setname_np(pthread_self(), name.c_str());
    std::string error;
    const bool ok = shown->open(lifecycle.settings, error);
    ReportOpen(ok, error);
    if (!ok) return;
    shown->run(lifecycle.stopRequested);
    if (shown->close) shown->close();
    ChangeState([] { lifecycle.finished = true; });
}

// Under the stopping lock.
bool Open(const FrontEnd& shown, std::string& error) {
    lifecycle.shown.store(&shown);
    lifecycle.stopRequested.store(false);
    lifecycle.owner.store(getpid());
    ChangeState([] {
        lifecycle.finished = lifecycle.lost = false;
        lifecycle.holding = lifecycle.released = false;
    });
    bool ok = true;
    if (shown.run == nullptr) {
        ok = shown.open(lifecycle.settings, error);
    } else {
        {
            std::lock_guard<std::mutex> opening(lifecycle.opening);
            lifecycle.openDone = false;
        }
        lifecycle.thread = std::thread(RunFrontEnd, &shown);
        std::unique_lock<std::mutex> opening(lifecycle.opening);
        lifecycle.opened.wait(opening, [] { return lifecycle.openDone; });
        ok = lifecycle.openOk;
        if (!ok) {
            error = lifecycle.openError;
            opening.unlock();
            lifecycle.thread.join();
            lifecycle.threadId.store(std::thread::id());
        }
    }
    if (!ok) lifecycle.shown.store(nullptr);
    return ok;
}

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

bool StartFrontEnd(DisplayKind& kind, const FrontEndSettings& settings, std::string& error) {
    std::lock_guard<std::mutex> lock(lifecycle.stopping);
    if (lifecycle.shown.load() != nullptr) return true;
    lifecycle.settings = settings;
    const FrontEnd* chosen = &HeadlessFrontEnd();
    if (kind == DisplayKind::Terminal) chosen = &TerminalFrontEnd();
    if (kind == DisplayKind::Saver) {
        chosen = SaverFrontEnd();
        if (chosen == nullptr) {
            error = "vpc: this build has no screen saver front end (it needs Xlib's headers)";
            return false;
        }
    }
    if (kind == DisplayKind::Window) {
        chosen = WindowFrontEnd();
        if (chosen == nullptr) {
            error = "vpc: this build has no window front end; use VPC_DISPLAY=terminal";
            return false;
        }
    }
    if (!Open(*chosen, error)) {
        // A display that was only guessed at (a stale DISPLAY, no SDL2) is
        // no reason to fail: the user asked for nothing and gets the next best.
        if (kind != DisplayKind::Window || TheMachine().settings.display != DisplayKind::Auto)
            return false;
        error.clear();
        kind = WhyNoTerminal().empty() ? DisplayKind::Terminal : DisplayKind::Headless;
        if (!Open(kind == DisplayKind::Terminal ? TerminalFrontEnd() : HeadlessFrontEnd(), error))
            return false;
    }
    // The safety net for a way out that does not pass through the stop.
    if (!lifecycle.exitHookInstalled) lifecycle.exitHookInstalled = std::atexit(StopFrontEnd) == 0;
    return true;
}

void StopFrontEnd() {
    if (getpid() != lifecycle.owner.load()) return; // a forked child owns no display
    const bool onItsThread = std::this_thread::get_id() == lifecycle.threadId.load();
    std::unique_lock<std::mutex> lock(lifecycle.stopping, std::defer_lock);
    if (onItsThread) {
        // Another thread is stopping the front end and will join this one:
        // all this thread may do is leave its loop.
        if (!lock.try_lock()) {
            lifecycle.stopRequested.store(true);
            return;
        }
    } else {
        lock.lock();
    }
    const FrontEnd* shown = lifecycle.shown.load();
    if (shown == nullptr) return;
    lifecycle.stopRequested.store(true);
    if (onItsThread) {
        // The end was asked for on this thread, which cannot wait for itself;
        // the process ends with it.
        lifecycle.thread.detach();
        if (shown->emergencyRestore) shown->emergencyRestore();
    } else if (lifecycle.thread.joinable()) {
        // A thread whose display went under it never comes back: it is
        // left to the process's end, untouched.
        std::unique_lock<std::mutex> held(lifecycle.state);
        if (!lifecycle.lost && shown->wake) shown->wake();
        lifecycle.stateChanged.wait(held, [] { return lifecycle.finished || lifecycle.lost; });
        if (lifecycle.finished)
            lifecycle.thread.join();
        else
            lifecycle.thread.detach();
        lifecycle.threadId.store(std::thread::id());
    } else if (shown->close) {
        shown->close();
    }
    lifecycle.shown.store(nullptr);
}

void EmergencyRestoreFrontEnd() {
    if (const FrontEnd* shown = lifecycle.shown.load()) {
        if (shown->emergencyRestore) shown->emergencyRestore();
    }
}

void HoldLastScreen(uint8_t exitCode) {
    if (exitCode == 0 || getpid() != lifecycle.owner.load() ||
        std::this_thread::get_id() == lifecycle.threadId.load())
        return;
    const FrontEnd* shown = lifecycle.shown.load();
    if (shown == nullptr || shown->holdLastScreen == nullptr) return;
    std::unique_lock<std::mutex> held(lifecycle.state);
    if (lifecycle.finished || lifecycle.lost) return;
    lifecycle.holding = true;
    lifecycle.released = false;
    shown->holdLastScreen(exitCode);
    lifecycle.stateChanged.wait(
        held, [] { return lifecycle.released || lifecycle.finished || lifecycle.lost; });
    lifecycle.holding = false;
}

void ReleaseLastScreen() {
    ChangeState([] { lifecycle.released = true; });
}

void HangUp() {
    Machine& m = TheMachine();
    for (int depth = 0; depth < 16; ++depth) {
        const pid_t child = m.foregroundPid.load();
        if (child <= 0 || child == getpid()) break;
        kill(child, SIGHUP);
        const auto deadline = std::chrono::steady_clock::now() + ChildEndWait;
        while (m.foregroundPid.load() == child && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (m.foregroundPid.load() == child) break;
    }
    if (hangUpHandler != nullptr)
        hangUpHandler();
    else
        raise(SIGHUP);
}

void SetHangUpHandler(void (*handler)()) {
    hangUpHandler = handler;
}

void LoseFrontEnd() {
    bool endUnderWay = false;
    ChangeState([&endUnderWay] {
        lifecycle.lost = true;
        endUnderWay = lifecycle.holding || lifecycle.stopRequested.load();
    });
    if (!endUnderWay) HangUp();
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
