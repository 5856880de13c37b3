#include "platform/host/host.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/display/frontend.h"
#include "platform/dos/dos.h"
#include "platform/dos/runtime.h"
#include "platform/host/settings.h"
#include "platform/machine/machine.h"
#include "platform/video/console.h"

namespace {

std::atomic<bool> hostShutDown{false};

// Every signal that ends the host gives the terminal back first, then ends
// the process the way the signal would have.
void EndOnSignal(int signal) {
    EmergencyRestoreFrontEnd();
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    sigaction(signal, &standard, nullptr);
    raise(signal);
}

void InstallHostSignalHandlers() {
    struct sigaction action {};
    action.sa_handler = EndOnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
        sigaction(s, &action, nullptr);
}

// Ctrl+Break while the host itself runs: give the terminal back and end as
// Ctrl+C would.
void BreakTheHost() {
    ShutDownHost();
    signal(SIGINT, SIG_DFL);
    raise(SIGINT);
}

} // namespace

void ShutDownHost() {
    if (!IsMachineHost() || hostShutDown.exchange(true)) return;
    StopFrontEnd();
}

int RunOnMachine(int argc, char** argv, void (*programMain)()) {
    (void)argc;
    (void)argv;
    if (AttachMachine()) {
        ResetConsole();
    } else {
        MachineSettings settings;
        std::string error;
        if (!LoadSettings(settings, error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 2;
        }
        CreateMachine(settings);
        SetShutdownHook(ShutDownHost);
        SetBreakHandler(BreakTheHost);
        InstallHostSignalHandlers();
        if (!StartFrontEnd(ChooseDisplay(settings.display), error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        ResetConsole();
    }
    programMain();
    EndProgram(0);
}
