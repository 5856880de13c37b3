#include "platform/host/host.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/display/frontend.h"
#include "platform/display/recorder.h"
#include "platform/dos/dos.h"
#include "platform/dos/host_hooks.h"
#include "platform/dos/printer.h"
#include "platform/host/settings.h"
#include "platform/machine/machine.h"
#include "platform/video/console.h"

namespace {

std::atomic<bool> hostShutDown{false};

// A fault cannot be finished later: the thread that caused it cannot go on.
constexpr int FaultSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT};
// Every other signal whose default action ends the process.
constexpr int EndingSignals[] = {SIGHUP,    SIGINT,  SIGQUIT,   SIGTERM, SIGPIPE,
                                 SIGUSR1,   SIGUSR2, SIGALRM,   SIGXCPU, SIGXFSZ,
                                 SIGVTALRM, SIGPROF, SIGSTKFLT, SIGIO,   SIGPWR};

// The signal that is ending the host, and the way to the thread that ends it.
std::atomic<int> endingSignal{0};
int endingPipe[2] = {-1, -1};

// A screen saver is ended by SIGTERM when the user comes back: that is its
// normal end, and its exit code says so.
std::atomic<bool> endedByTermNormally{false};

// A stack overflow leaves no stack for the handler: it runs on this one.
alignas(16) char faultStack[64 * 1024];

// Ends the process as the signal would have, so the parent sees that signal.
[[noreturn]] void DieOf(int signal) {
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    sigaction(signal, &standard, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    raise(signal);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    _exit(128 + signal); // a signal that did not end it after all
}

void EndOnFault(int signal) {
    EmergencyRestoreFrontEnd();
    DieOf(signal);
}

// The terminal is given back at once, whatever else may hang; the rest of
// the end (a headless screenshot, the buffered error output) cannot be done
// in a handler and is left to the ending thread. A second signal ends the
// process on the spot.
void StartEnding(int signal) {
    const char byte = static_cast<char>(signal);
    const int savedErrno = errno;
    while (write(endingPipe[1], &byte, 1) < 0 && errno == EINTR) {
    }
    errno = savedErrno;
}

void EndOnSignal(int signal) {
    EmergencyRestoreFrontEnd();
    int none = 0;
    if (!endingSignal.compare_exchange_strong(none, signal) || endingPipe[1] < 0) DieOf(signal);
    StartEnding(signal);
}

// The window closed or its display gone: the end a terminal's hang-up
// brings, even where SIGHUP was ignored at the start (nohup), since there is
// no window left to run in. An end already under way goes on as it is.
void HangUpTheHost() {
    int none = 0;
    if (!endingSignal.compare_exchange_strong(none, SIGHUP)) return;
    if (endingPipe[1] >= 0) {
        StartEnding(SIGHUP);
        return;
    }
    ShutDownHost();
    DieOf(SIGHUP);
}

void EndingThread() {
    char byte;
    while (read(endingPipe[0], &byte, 1) < 0 && errno == EINTR) {
    }
    ShutDownHost();
    if (endingSignal.load() == SIGTERM && endedByTermNormally.load()) _exit(0);
    DieOf(endingSignal.load());
}

void Handle(int signal, void (*handler)(int), int flags) {
    struct sigaction before {};
    // What was ignored when the program started (nohup, a background job
    // of a shell without job control) stays ignored.
    if (sigaction(signal, nullptr, &before) != 0 || before.sa_handler == SIG_IGN) return;
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = flags;
    sigaction(signal, &action, nullptr);
}

void InstallHostSignalHandlers() {
    stack_t alternate{};
    alternate.ss_sp = faultStack;
    alternate.ss_size = sizeof faultStack;
    const bool haveAlternate = sigaltstack(&alternate, nullptr) == 0;
    if (pipe2(endingPipe, O_CLOEXEC) == 0) {
        // The ending thread takes no signals of its own.
        sigset_t all, before;
        sigfillset(&all);
        pthread_sigmask(SIG_SETMASK, &all, &before);
        std::thread(EndingThread).detach();
        pthread_sigmask(SIG_SETMASK, &before, nullptr);
    }
    for (int s : FaultSignals)
        Handle(s, EndOnFault, SA_RESETHAND | (haveAlternate ? SA_ONSTACK : 0));
    for (int s : EndingSignals)
        Handle(s, EndOnSignal, SA_RESTART);
    for (int s = SIGRTMIN; s <= SIGRTMAX; ++s)
        Handle(s, EndOnSignal, SA_RESTART);
}

// Ctrl+Break while the host itself runs: give the terminal back and end as
// Ctrl+C would.
void BreakTheHost() {
    ShutDownHost();
    signal(SIGINT, SIG_DFL);
    raise(SIGINT);
}

// The display the host started, for what the user still sees at the end.
DisplayKind shownDisplay = DisplayKind::Headless;

// The screen the run ended on is the recording's last frame; a recording
// started by a host key ends here too.
void CompleteRecording() {
    std::string path, error;
    if (!StopRecording(path, error) && !error.empty())
        std::fprintf(stderr, "vpc: %s\n", error.c_str());
}

// A program's end, before exit: the terminal keeps the last screen on the
// user's screen. The window keeps a failure's last screen until the user has
// seen it, which only the exit code tells: exit brings it to
// ShutDownHostAtExit, where the window goes.
bool ShutDownHostAtEnd() {
    if (shownDisplay == DisplayKind::Window) {
        if (IsMachineHost()) CompleteRecording();
        return false;
    }
    ShutDownHost();
    return shownDisplay == DisplayKind::Terminal;
}

void ShutDownHostAtExit(int exitCode, void*) {
    if (IsMachineHost()) HoldLastScreen(static_cast<uint8_t>(exitCode));
    ShutDownHost();
}

} // namespace

void ShutDownHost() {
    if (!IsMachineHost() || hostShutDown.exchange(true)) return;
    CompleteRecording();
    StopFrontEnd();
}

int RunOnMachine(int argc, char** argv, void (*programMain)()) {
    SetProgramArguments(argc, argv);
    ConnectPrinterPort(PrinterPortStatus);
    if (AttachMachine()) {
        ResetConsole();
    } else {
        Settings asked;
        std::string error;
        if (!LoadSettings(asked, error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 2;
        }
        const MachineSettings& settings = asked.machine;
        CreateMachine(settings);
        SetShutdownHook(ShutDownHostAtEnd);
        SetBreakHandler(BreakTheHost);
        SetHangUpHandler(HangUpTheHost);
        InstallHostSignalHandlers();
        endedByTermNormally.store(settings.display == DisplayKind::Saver);
        DisplayKind display = ChooseDisplay(settings.display);
        if (!StartFrontEnd(display, asked.frontEnds, error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            if (display == DisplayKind::Window) TellWindowFailure(error);
            return 1;
        }
        on_exit(ShutDownHostAtExit, nullptr);
        // Chosen for the user (a window that did not open included), a
        // display that shows nothing must say so, or a program waiting for
        // keys that never come looks like a hang.
        if (settings.display == DisplayKind::Auto && display == DisplayKind::Headless)
            std::fprintf(stderr,
                         "vpc: running headless, showing nothing and reading no keys, because %s; "
                         "VPC_DISPLAY=terminal, sdl or headless chooses the display\n",
                         WhyNoTerminal().c_str());
        shownDisplay = display;
        if (settings.recordPath[0] != '\0' &&
            !StartRecording(settings.recordPath, settings, error)) {
            std::fprintf(stderr, "vpc: %s\n", error.c_str());
            ShutDownHost();
            return 1;
        }
        ResetConsole();
    }
    programMain();
    EndProgram(0);
}
