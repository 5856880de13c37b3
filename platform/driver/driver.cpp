/*
 * Runs a program as a child process on a headless machine made in this process, and follows it by
 * polling that machine's screen and the child's state. StartProgramRun makes the machine, finds
 * the program file and spawns it; the waits then look at the screen and the child in turn, and
 * StopProgramRun kills what still runs. A run's pid is positive only from a successful start until
 * the child is collected; after that, ended and waitStatus tell how it went.
 */
#include "platform/driver/driver.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "platform/dos/dos.h"
#include "platform/dos/host_hooks.h"
#include "platform/dos/printer.h"
#include "platform/host/settings.h"
#include "platform/machine/screen_reading.h"
#include "platform/video/console.h"

namespace {

// How often waiting looks at the screen: often enough that a test does not
// notice, rarely enough that the program keeps the processor.
constexpr auto PollInterval = std::chrono::milliseconds(2);

using Clock = std::chrono::steady_clock;

bool ScreenShows(int column, int row, std::string_view text) {
    return ScreenText(column, row, static_cast<int>(text.size())) == text;
}

// The dump puts a line break between rows, so text that runs over a row's end is not found here,
// though ScreenShows would match it.
bool ScreenShowsAnywhere(std::string_view text) {
    return ScreenDump().find(text) != std::string::npos;
}

// Clearing the pid keeps later calls from waiting on or killing a number the system may since have
// given to another process.
void Reap(ProgramRun& run, int status) {
    run.ended = true;
    run.waitStatus = status;
    run.pid = -1;
}

// The screen is looked at before the deadline is, so a timeout of 0 still gets one look.
template <typename Seen> bool WaitUntil(ProgramRun& run, int timeoutMs, Seen seen) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (seen()) return true;
        // An ended program's screen is its last: one more look decides.
        if (!ProgramRunning(run)) return seen();
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(PollInterval);
    }
}

bool IsFile(const std::string& path) {
    struct stat s;
    return stat(path.c_str(), &s) == 0 && S_ISREG(s.st_mode);
}

} // namespace

// A test may look at the screen from a thread of its own while the program
// writes it, as a front end does.
std::string ScreenText(int column, int row, int count) {
    const ScreenReading reading;
    const uint8_t* page = VisibleTextPage(TheMachine());
    std::string text;
    for (int i = 0; i < count; ++i) {
        // Columns and rows count from 1: column 5 of row 2 is cell ScreenColumns + 4. A count past
        // the right edge goes on in the next row; past the last cell the text comes back shorter.
        const int cell = (row - 1) * ScreenColumns + (column - 1) + i;
        if (cell < 0 || cell >= ScreenColumns * ScreenRows) break;
        text += static_cast<char>(page[cell * 2]);
    }
    return text;
}

std::string ScreenDump() {
    std::string dump;
    for (int row = 1; row <= ScreenRows; ++row) {
        dump += ScreenText(1, row, ScreenColumns);
        if (row < ScreenRows) dump += '\n';
    }
    return dump;
}

ProgramRun::~ProgramRun() {
    StopProgramRun(*this);
}

bool CreateHeadlessMachine(void (*adjust)(MachineSettings&), std::string& error) {
    Settings asked;
    if (!LoadSettings(asked, error)) return false;
    MachineSettings& settings = asked.machine;
    settings.display = DisplayKind::Headless;
    settings.speedMax = true;
    // Runs after the two settings above, so a caller's adjust can override them.
    if (adjust != nullptr) adjust(settings);
    CreateMachine(settings);
    ConnectPrinterPort(PrinterPortStatus);
    return true;
}

bool StartProgramRun(ProgramRun& run, std::string_view programFile,
                     void (*adjust)(MachineSettings&), std::string_view arguments) {
    // Must come before the fields are cleared: it needs the old pid to end the old child.
    StopProgramRun(run);
    run.pid = -1;
    run.ended = false;
    run.waitStatus = 0;
    run.hostPath.clear();
    run.error.clear();
    // The driver's process is the host; the program ends as the run says,
    // never the host through an EndProgram of its own.
    if (!CreateHeadlessMachine(adjust, run.error)) return false;

    const std::string dosName = "A:\\" + std::string(programFile);
    std::string hostPath;
    if (!HostPathOf(dosName, hostPath) || !IsFile(hostPath)) {
        // A program not found on the run's own drive is looked for in VPC_DISK. The drive is
        // switched only for that lookup and put back before the spawn.
        if (const char* disk = SettingAsSet("VPC_DISK")) {
            MachineSettings& s = TheMachine().settings;
            const std::string saved = s.diskDir;
            std::snprintf(s.diskDir, sizeof s.diskDir, "%s", disk);
            std::string fromDisk;
            if (HostPathOf(dosName, fromDisk) && IsFile(fromDisk)) hostPath = fromDisk;
            std::snprintf(s.diskDir, sizeof s.diskDir, "%s", saved.c_str());
        }
    }
    if (const uint16_t code = CheckProgramFile(hostPath); code != 0) {
        run.error = "cannot start " + hostPath + " (DOS error " + std::to_string(code) + ")";
        return false;
    }
    pid_t pid = -1;
    if (const uint16_t code = SpawnOnMachine(hostPath, arguments, pid); code != 0) {
        run.error = "cannot start " + hostPath + " (DOS error " + std::to_string(code) + ")";
        return false;
    }
    TheMachine().foregroundPid.store(pid);
    run.pid = pid;
    run.hostPath = hostPath;
    return true;
}

// Asking also collects a child that has ended, so a call can change the run. An interrupted wait
// counts as still running.
bool ProgramRunning(ProgramRun& run) {
    if (run.pid <= 0) return false;
    int status = 0;
    const pid_t r = waitpid(run.pid, &status, WNOHANG);
    if (r == run.pid) {
        Reap(run, status);
        return false;
    }
    if (r < 0 && errno != EINTR) {
        Reap(run, -1); // not ours any more: how it ended is unknown
        return false;
    }
    return true;
}

bool WaitForText(ProgramRun& run, int column, int row, std::string_view text, int timeoutMs) {
    return WaitUntil(run, timeoutMs, [&] { return ScreenShows(column, row, text); });
}

bool WaitForTextAnywhere(ProgramRun& run, std::string_view text, int timeoutMs) {
    return WaitUntil(run, timeoutMs, [&] { return ScreenShowsAnywhere(text); });
}

bool WaitForExit(ProgramRun& run, int timeoutMs) {
    // The condition never holds, so only the child's end or the deadline stops the wait; a timeout
    // leaves the program running.
    WaitUntil(run, timeoutMs, [] { return false; });
    return run.ended;
}

// An exit with 3 gives 3, a death by SIGKILL (9) gives 137; a run not ended, or whose end is
// unknown, gives -1.
int ExitCodeOf(const ProgramRun& run) {
    if (!run.ended) return -1;
    if (WIFEXITED(run.waitStatus)) return WEXITSTATUS(run.waitStatus);
    if (WIFSIGNALED(run.waitStatus)) return 128 + WTERMSIG(run.waitStatus);
    return -1;
}

void StopProgramRun(ProgramRun& run) {
    if (run.pid <= 0) return;
    if (ProgramRunning(run)) {
        kill(run.pid, SIGKILL);
        int status = 0;
        while (waitpid(run.pid, &status, 0) < 0 && errno == EINTR) {
        }
        Reap(run, status);
    }
    if (HaveMachine()) TheMachine().foregroundPid.store(getpid());
}
