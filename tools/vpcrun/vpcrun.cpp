// vpcrun: runs a program of the disk on a headless machine, follows a key
// script and prints the final text screen, so anyone can take a screenshot
// or try a program without a display.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "keyscript.h"
#include "platform/base/codepage437.h"
#include "platform/base/keys.h"
#include "platform/display/recorder.h"
#include "platform/display/screenshot.h"
#include "platform/driver/driver.h"
#include "platform/host/settings.h"
#include "platform/machine/keyboard.h"
#include "platform/machine/machine.h"
#include "testkit/testing.h"

namespace {

constexpr const char* Usage =
    "usage: vpcrun [--keys FILE|-] [--timeout SECONDS] [--png FILE] [--gif FILE] PROGRAM.EXE\n"
    "  PROGRAM.EXE  a program of the disk (VPC_DISK), or a path to one\n"
    "  --keys       a key script (- reads it from standard input); its lines:\n"
    "                 type TEXT | key NAME | wait TEXT [at COLUMN ROW] | sleep MS | end | # ...\n"
    "               a key goes once the program reads it (after a second to one that only polls)\n"
    "  --timeout    the limit for every wait, in seconds (default 10)\n"
    "  --png        also writes the final screen as a PNG image (VPC_SCREENSHOT_ASPECT)\n"
    "  --gif        records the whole run as an animated GIF (as VPC_RECORD does;\n"
    "               VPC_RECORD_ASPECT and VPC_RECORD_MINUTES apply)\n";

struct Options {
    std::string keys;
    std::string png;
    std::string gif;
    int timeoutMs = 10000;
    std::string program;
};

// The settings the run keeps from the environment; the driver makes every
// machine unthrottled, a screenshot wants the speed the user would see.
MachineSettings environment;
std::string diskForRun;

void AdjustForRun(MachineSettings& s) {
    s.speed = environment.speed;
    s.speedMax = environment.speedMax;
    std::snprintf(s.diskDir, sizeof s.diskDir, "%s", diskForRun.c_str());
}

[[noreturn]] void Fail(int status, const std::string& message) {
    std::fprintf(stderr, "vpcrun: %s\n", message.c_str());
    std::exit(status);
}

bool ParseOptions(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        auto value = [&](const char* what) -> std::string {
            if (i + 1 >= argc) Fail(2, std::string(a) + " needs " + what + "\n" + Usage);
            return argv[++i];
        };
        if (a == "--keys")
            o.keys = value("a file name or -");
        else if (a == "--png")
            o.png = value("a file name");
        else if (a == "--gif")
            o.gif = value("a file name");
        else if (a == "--timeout") {
            const std::string t = value("a number of seconds");
            char* end = nullptr;
            const double seconds = std::strtod(t.c_str(), &end);
            if (*end != '\0' || !(seconds > 0) || seconds > 86400)
                Fail(2, "--timeout takes a number of seconds above 0, not " + t);
            o.timeoutMs = static_cast<int>(seconds * 1000);
        } else if (a == "-h" || a == "--help") {
            std::fputs(Usage, stdout);
            std::exit(0);
        } else if (!a.empty() && a[0] == '-' && a != "-") {
            Fail(2, "unknown option " + std::string(a) + "\n" + Usage);
        } else if (o.program.empty()) {
            o.program = a;
        } else {
            Fail(2, "one program at a time\n" + std::string(Usage));
        }
    }
    if (o.program.empty()) Fail(2, std::string("which program?\n") + Usage);
    return true;
}

// The disk directory and the program file's name on it.
void LocateProgram(const std::string& program, std::string& disk, std::string& name) {
    const std::size_t slash = program.rfind('/');
    if (slash != std::string::npos) {
        char resolved[PATH_MAX];
        const std::string directory = slash == 0 ? "/" : program.substr(0, slash);
        if (realpath(directory.c_str(), resolved) == nullptr)
            Fail(1, "there is no directory " + directory);
        disk = resolved;
        name = program.substr(slash + 1);
        return;
    }
    const char* fromEnvironment = SettingAsSet("VPC_DISK");
    disk = fromEnvironment ? fromEnvironment : BuildDiskDirectory();
    name = program;
}

// How long a key waits for the program to read it. A program that only
// looks for a key while it draws never sleeps in a read; it gets the key
// after this.
constexpr int ReadPatienceMs = 1000;

// A key once the program reads, as a person types at a prompt they can see:
// a program may throw away a key that comes before it reads (Vortle's menu
// drops one left over from a picture), so a key pushed the moment its
// screen shows could be lost on a busy machine. A program that never sleeps
// in a read gets it after the patience, once the ring has room: a long text
// must not lose the keys a real keyboard would have held back.
bool PushWhenRoom(ProgramRun& run, uint16_t keyWord, int timeoutMs) {
    WaitUntilReadingKeys(std::min(ReadPatienceMs, timeoutMs));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    Machine& m = TheMachine();
    while (m.keyTail.load() - m.keyHead.load() >= KeyRingSize) {
        if (!ProgramRunning(run) || std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return PushKey(keyWord);
}

std::size_t ScreenHash() {
    const Machine& m = TheMachine();
    const std::string_view text(reinterpret_cast<const char*>(VisibleTextPage(m)),
                                ScreenColumns * ScreenRows * 2);
    const std::string_view frame(reinterpret_cast<const char*>(m.frame), sizeof m.frame);
    return std::hash<std::string_view>{}(text) ^ (std::hash<std::string_view>{}(frame) << 1) ^
           (static_cast<std::size_t>(m.displayMode) << 3) ^
           std::hash<std::string_view>{}(
               std::string_view(reinterpret_cast<const char*>(m.palette), sizeof m.palette));
}

// After the script: until the program ends, waits for its next key with
// every key read, or (a program that draws on and only polls the keyboard)
// its screen has been still a moment, so that the screen printed is the one
// the keys led to.
void SettleScreen(ProgramRun& run, int timeoutMs) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    std::size_t last = ScreenHash();
    auto stillSince = Clock::now();
    while (ProgramRunning(run) && Clock::now() < deadline) {
        if (WaitUntilReadingKeys(10)) return;
        const std::size_t now = ScreenHash();
        if (now != last) {
            last = now;
            stillSince = Clock::now();
        } else if (Clock::now() - stillSince >= std::chrono::milliseconds(250)) {
            return;
        }
    }
}

void PrintScreen() {
    for (int row = 1; row <= ScreenRows; ++row) {
        std::string cells = ScreenText(1, row, ScreenColumns);
        while (!cells.empty() && (cells.back() == ' ' || cells.back() == '\0'))
            cells.pop_back();
        std::fputs(Cp437ToUtf8(cells).c_str(), stdout);
        std::fputc('\n', stdout);
    }
    if (TheMachine().displayMode == EgaGraphicsMode)
        std::fprintf(stderr, "vpcrun: the screen is in graphics mode; the text above is the "
                             "last text page (--png shows the picture)\n");
}

std::string Quoted(const std::string& cp437) {
    return "\"" + Cp437ToUtf8(cp437) + "\"";
}

// A run ended by a signal (Ctrl+C, a kill) still completes its recording, as
// the programs themselves do; then it ends by that signal. The handler only
// passes the signal on to a thread, which may take the recorder's locks.
int signalPipe[2] = {-1, -1};

void PassSignalOn(int signal) {
    const char byte = static_cast<char>(signal);
    const int savedErrno = errno;
    if (write(signalPipe[1], &byte, 1) < 0) _exit(128 + signal);
    errno = savedErrno;
}

void CompleteRecordingOnSignal() {
    char byte = 0;
    while (read(signalPipe[0], &byte, 1) < 0 && errno == EINTR) {
    }
    std::string path, error;
    if (!StopRecording(path, error) && !error.empty())
        std::fprintf(stderr, "vpcrun: %s\n", error.c_str());
    signal(byte, SIG_DFL);
    raise(byte);
    _exit(128 + byte);
}

void CompleteRecordingOnSignals() {
    if (pipe2(signalPipe, O_CLOEXEC) != 0) return;
    std::thread(CompleteRecordingOnSignal).detach();
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        struct sigaction before {};
        // One ignored when vpcrun started (nohup) stays ignored.
        if (sigaction(signal, nullptr, &before) != 0 || before.sa_handler == SIG_IGN) continue;
        struct sigaction action {};
        action.sa_handler = PassSignalOn;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART | SA_RESETHAND;
        sigaction(signal, &action, nullptr);
    }
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    ParseOptions(argc, argv, options);

    std::vector<ScriptStep> steps;
    if (!options.keys.empty()) {
        std::string error;
        std::ifstream file;
        std::istream* in = &std::cin;
        if (options.keys != "-") {
            file.open(options.keys);
            if (!file) Fail(2, "cannot read the key script " + options.keys);
            in = &file;
        }
        if (!ReadKeyScript(*in, steps, error))
            Fail(2, (options.keys == "-" ? std::string("standard input") : options.keys) + ": " +
                        error);
    }

    std::string error;
    Settings asked;
    if (!LoadSettings(asked, error)) Fail(2, error);
    environment = asked.machine;
    std::string name;
    LocateProgram(options.program, diskForRun, name);

    ProgramRun run;
    if (!StartProgramRun(run, name, AdjustForRun)) Fail(1, run.error);
    if (options.gif.empty()) options.gif = environment.recordPath;
    if (!options.gif.empty() && !StartRecording(options.gif, environment, error)) {
        StopProgramRun(run);
        Fail(1, error);
    }
    if (!options.gif.empty()) CompleteRecordingOnSignals();

    int status = 0;
    for (const ScriptStep& step : steps) {
        const std::string where = "line " + std::to_string(step.line) + ": ";
        bool ok = true;
        std::string why;
        switch (step.kind) {
        case StepKind::Type:
            for (char c : step.text)
                ok = ok && PushWhenRoom(run, KeyWordForCharacter(static_cast<uint8_t>(c)),
                                        options.timeoutMs);
            if (!ok) why = "the program took no more keys";
            break;
        case StepKind::Key:
            ok = PushWhenRoom(run, step.keyWord, options.timeoutMs);
            if (!ok) why = "the program took no more keys";
            break;
        case StepKind::Wait:
            ok = step.column > 0
                     ? WaitForText(run, step.column, step.row, step.text, options.timeoutMs)
                     : WaitForTextAnywhere(run, step.text, options.timeoutMs);
            if (!ok)
                why =
                    (run.ended ? "the program ended without showing " : "timed out waiting for ") +
                    Quoted(step.text) +
                    (step.column > 0 ? " at column " + std::to_string(step.column) + ", row " +
                                           std::to_string(step.row)
                                     : std::string());
            break;
        case StepKind::Sleep:
            std::this_thread::sleep_for(std::chrono::milliseconds(step.milliseconds));
            break;
        case StepKind::End:
            ok = WaitForExit(run, options.timeoutMs);
            if (!ok) why = "timed out waiting for the program to end";
            break;
        }
        if (!ok) {
            std::fprintf(stderr, "vpcrun: %s%s\n", where.c_str(), why.c_str());
            status = 1;
            break;
        }
    }

    if (status == 0) SettleScreen(run, options.timeoutMs);
    const bool stopped = ProgramRunning(run);
    StopProgramRun(run);
    if (!options.gif.empty()) {
        std::string path;
        if (!StopRecording(path, error)) {
            std::fprintf(stderr, "vpcrun: %s\n", error.c_str());
            status = 1;
        }
    }
    PrintScreen();
    if (stopped)
        std::printf("Exit code: none (the program was stopped after the script)\n");
    else if (ExitCodeOf(run) >= 128)
        std::printf("Exit code: none (ended by signal %d)\n", ExitCodeOf(run) - 128);
    else
        std::printf("Exit code: %d\n", ExitCodeOf(run));
    std::fflush(stdout);

    if (!options.png.empty()) {
        if (!WriteScreenshot(options.png, error)) {
            std::fprintf(stderr, "vpcrun: %s\n", error.c_str());
            status = 1;
        }
    }
    return status;
}
