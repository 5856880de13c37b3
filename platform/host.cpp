#include "host.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "console.h"
#include "display/frontend.h"
#include "dos.h"
#include "machine.h"
#include "settings.h"

namespace {

EndProgramHandler endProgramHandler = nullptr;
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

} // namespace

void ShutDownHost() {
    if (!IsMachineHost() || hostShutDown.exchange(true)) return;
    StopFrontEnd();
}

void SetEndProgramHandler(EndProgramHandler handler) {
    endProgramHandler = handler;
}

void EndProgram(uint8_t code) {
    if (endProgramHandler != nullptr) {
        endProgramHandler(code);
        std::abort(); // a handler must not return
    }
    ClosePrinter();
    ShutDownHost();
    std::fflush(nullptr);
    std::exit(code);
}

void RunTimeError(uint16_t code) {
    // As the run-time library reported it: on the screen, then the end of
    // the program with the error as its exit code.
    ResetConsole();
    WriteLine();
    WriteText("Runtime error ");
    WriteNumber(code);
    WriteLine(".");
    if (IsMachineHost() && endProgramHandler == nullptr) {
        ShutDownHost();
        std::fprintf(stderr, "Runtime error %u.\n", code);
    }
    EndProgram(static_cast<uint8_t>(code));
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
