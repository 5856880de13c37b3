// The terminal front end as a user meets it: a program on the virtual PC in
// a pseudo-terminal, the screen as a terminal would draw it from what the
// front end sent, and the terminal as it is left behind.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/display/terminal/inner/charset.h"
#include "platform/display/terminal/inner/compose.h"
#include "platform/display/terminal/inner/detect.h"
#include "testkit/pseudo_terminal.h"
#include "testkit/terminal_screen_model.h"

extern char** environ;

namespace {

// Generous: these wait for a program to start and end, they time nothing.
// Each wait ends as soon as what it waits for is there.
constexpr auto Patience = std::chrono::seconds(30);
// How long a program may write nothing while the test waits for its screen:
// a start under a sanitizer on two busy cores writes its questions to the
// terminal at once and its screen within a few seconds.
constexpr auto StillLimit = std::chrono::seconds(10);

const char* const Probe = VPC_PROBE;
const char* const ProbeText = "Probe ready";
const char* const StandinText = "CAROMY is not on this copy of the disk.";

// The environment of this test with the terminal front end asked for, and
// the terminal's description and its locale fixed whatever the caller's
// are. An entry of extra replaces the variable it names; a bare name unsets it.
std::vector<std::string> TerminalEnvironment(const char* colorTerm,
                                             const std::vector<std::string>& extra = {}) {
    std::vector<std::string> env;
    auto replaced = [&](const std::string& entry) {
        for (const std::string& x : extra) {
            const std::string name = x.substr(0, x.find('='));
            if (entry.starts_with(name + "=")) return true;
        }
        return false;
    };
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        if (entry.starts_with("VPC_DISPLAY=") || entry.starts_with("TERM=") ||
            entry.starts_with("COLORTERM=") || entry.starts_with("VPC_MACHINE_FD=") ||
            entry.starts_with("DISPLAY=") || entry.starts_with("WAYLAND_DISPLAY=") ||
            entry.starts_with("VPC_TERMINAL_GRAPHICS=") || entry.starts_with("TMUX=") ||
            entry.starts_with("VPC_TERMINAL_COLOURS=") || entry.starts_with("LC_ALL=") ||
            replaced(entry))
            continue;
        env.push_back(entry);
    }
    auto add = [&](const std::string& entry) {
        if (!replaced(entry)) env.push_back(entry);
    };
    add("VPC_DISPLAY=terminal");
    add("TERM=xterm-256color");
    add("LC_ALL=C.UTF-8");
    if (colorTerm) add(std::string("COLORTERM=") + colorTerm);
    for (const std::string& x : extra)
        if (x.find('=') != std::string::npos) env.push_back(x);
    return env;
}

std::string Disk() {
    return std::getenv("VPC_DISK");
}

bool SameModes(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// A program running on the slave side of a pseudo-terminal. The test keeps
// the slave open too, so the terminal's modes can be read after the end.
struct PtyProgram : PseudoTerminal {
    pid_t pid = -1;
    int columns = 0, rows = 0;
    termios before{};
    std::string output;
    int status = 0;
    bool ended = false;
    std::vector<std::string> extraEnvironment;
    std::vector<int> ignoredAtStart; // as nohup or a shell would leave them
    // Run as a job of a small shell, in a process group of its own in the
    // foreground, so that job control works as it does under a real shell.
    bool asJob = false;
    pid_t job = -1;   // the program itself when asJob; pid is the shell then
    int reports = -1; // the shell tells the program's pid, then 'S' at each stop

    bool Start(const char* path, int c, int r, const char* colorTerm = nullptr) {
        columns = c;
        rows = r;
        if (!Open(columns, rows)) return false;
        tcgetattr(slave, &before);
        std::vector<std::string> env = TerminalEnvironment(colorTerm, extraEnvironment);
        std::vector<char*> envp;
        for (std::string& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        int report[2], go[2];
        if (pipe(report) != 0 || pipe(go) != 0) return false;
        auto runProgram = [&] {
            dup2(slave, 0);
            dup2(slave, 1);
            dup2(slave, 2);
            if (slave > 2) close(slave);
            for (int s : ignoredAtStart)
                signal(s, SIG_IGN);
            char* argv[] = {const_cast<char*>(path), nullptr};
            execve(path, argv, envp.data());
            _exit(127);
        };
        pid = fork();
        if (pid == 0) {
            close(master);
            setsid();
            ioctl(slave, TIOCSCTTY, 0);
            if (!asJob) runProgram();
            const pid_t program = fork();
            if (program == 0) {
                setpgid(0, 0);
                char byte;
                if (read(go[0], &byte, 1) != 1) _exit(126); // until it is the foreground job
                runProgram();
            }
            setpgid(program, program);
            tcsetpgrp(slave, program);
            [[maybe_unused]] ssize_t n = write(go[1], "g", 1);
            n = write(report[1], &program, sizeof program);
            int st = 0;
            for (;;) {
                if (waitpid(program, &st, WUNTRACED) < 0) _exit(126);
                if (!WIFSTOPPED(st)) break;
                n = write(report[1], "S", 1);
            }
            if (WIFEXITED(st)) _exit(WEXITSTATUS(st));
            signal(WTERMSIG(st), SIG_DFL);
            kill(getpid(), WTERMSIG(st)); // the shell ends as its job did
            _exit(125);
        }
        close(report[1]);
        close(go[0]);
        close(go[1]);
        reports = report[0];
        if (asJob && read(reports, &job, sizeof job) != sizeof job) return false;
        if (!asJob) job = pid;
        fcntl(master, F_SETFL, O_NONBLOCK);
        return pid > 0;
    }

    // The shell saw the job stop.
    bool SeesStop() const {
        pollfd p{reports, POLLIN, 0};
        char byte = 0;
        return poll(&p, 1, 30000) == 1 && read(reports, &byte, 1) == 1 && byte == 'S';
    }

    // What was written since mark, drawn on a terminal of its own: what a
    // full repaint must show without help from anything sent before.
    ScreenModel ScreenSince(std::size_t mark) const {
        ScreenModel screen(columns, rows);
        screen.Apply(output.substr(mark));
        return screen;
    }

    void Resize(int c, int r) {
        columns = c;
        rows = r;
        winsize size{};
        size.ws_col = static_cast<unsigned short>(columns);
        size.ws_row = static_cast<unsigned short>(rows);
        ioctl(master, TIOCSWINSZ, &size);
    }

    // Reads what the program wrote, for at most waitMs.
    void Read(int waitMs) {
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, waitMs) <= 0) return;
        char buffer[4096];
        for (;;) {
            const ssize_t n = read(master, buffer, sizeof buffer);
            if (n <= 0) return;
            output.append(buffer, static_cast<std::size_t>(n));
        }
    }

    bool ReadUntil(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + Patience;
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            Read(50);
        }
        return true;
    }

    // The terminal as it looks now, drawn from everything sent so far.
    ScreenModel Screen() const {
        ScreenModel screen(columns, rows);
        screen.Apply(output);
        return screen;
    }

    // Until the screen shows text; a program that wrote nothing for
    // StillLimit (or went on past Patience) will not show it, and the
    // failure says what the screen showed instead.
    testing::AssertionResult ShowsSoon(const std::string& text) {
        const auto cap = std::chrono::steady_clock::now() + Patience;
        auto stillSince = std::chrono::steady_clock::now();
        while (!Screen().Shows(text)) {
            const auto now = std::chrono::steady_clock::now();
            if (now - stillSince >= StillLimit || now >= cap) {
                std::string rows;
                const ScreenModel screen = Screen();
                for (int r = 0; r < this->rows; ++r)
                    rows += screen.Row(r) + "\n";
                return testing::AssertionFailure()
                       << "the screen never showed \"" << text << "\"; it showed:\n"
                       << rows;
            }
            const std::size_t before = output.size();
            Read(50);
            if (output.size() != before) stillSince = std::chrono::steady_clock::now();
        }
        return testing::AssertionSuccess();
    }

    bool WaitForEnd() {
        const bool end = ReadUntil([this] {
            if (!ended && waitpid(pid, &status, WNOHANG) == pid) ended = true;
            return ended;
        });
        Read(200); // whatever was written just before the end
        return end;
    }

    termios Modes() const {
        termios now{};
        tcgetattr(slave, &now);
        return now;
    }

    void Type(const char* bytes) const { Type(std::string(bytes)); }
    void Type(const std::string& bytes) const {
        [[maybe_unused]] ssize_t n = write(master, bytes.data(), bytes.size());
    }

    ~PtyProgram() {
        if (pid > 0 && !ended) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (asJob && job > 0) kill(job, SIGKILL);
        if (reports >= 0) close(reports);
    }
};

// What the terminal must look like after the program is gone: its modes as
// before, the main screen back, the cursor showing, lines wrapping again.
void ExpectTerminalGivenBack(const PtyProgram& program) {
    EXPECT_TRUE(SameModes(program.Modes(), program.before)) << "terminal modes put back";
    ASSERT_NE(program.output.find("\x1b[?1049h"), std::string::npos)
        << "the alternate screen was used";
    const ScreenModel screen = program.Screen();
    EXPECT_FALSE(screen.alternateScreen) << "the main screen is back";
    EXPECT_TRUE(screen.cursorVisible) << "the cursor shows again";
    EXPECT_TRUE(screen.autoWrap) << "lines wrap again";
}

struct WayOut {
    const char* what;
    const char* typed; // bytes typed, or null
    int signal;        // signal sent, or 0
    int expectSignal;  // how the program ends: by this signal, or 0 for an exit code
    int expectCode;
    int ignoredAtStart; // a signal ignored when the program starts, or 0
};

void PrintTo(const WayOut& way, std::ostream* out) {
    *out << way.what;
}

class TerminalWayOut : public testing::TestWithParam<WayOut> {};

TEST_P(TerminalWayOut, LeavesTheTerminalAsItFoundIt) {
    const WayOut& way = GetParam();
    PtyProgram program;
    if (way.ignoredAtStart) program.ignoredAtStart.push_back(way.ignoredAtStart);
    ASSERT_TRUE(program.Start(Probe, 100, 30));
    ASSERT_TRUE(program.ShowsSoon(ProbeText)) << program.output;
    EXPECT_FALSE(program.Modes().c_lflag & ICANON) << "raw mode while running";
    EXPECT_FALSE(program.Modes().c_lflag & ECHO);
    EXPECT_FALSE(program.Modes().c_lflag & ISIG) << "Ctrl+C comes as a key, not a signal";

    if (way.typed) program.Type(way.typed);
    if (way.signal) kill(program.pid, way.signal);
    if (way.ignoredAtStart) {
        // Still running, still the terminal's: it reads a key and leaves.
        program.Type("x");
        EXPECT_TRUE(program.ShowsSoon("key 2D78")) << way.what;
        EXPECT_FALSE(program.Modes().c_lflag & ICANON);
        program.Type("q");
    }
    ASSERT_TRUE(program.WaitForEnd()) << way.what;
    if (way.expectSignal) {
        ASSERT_TRUE(WIFSIGNALED(program.status)) << way.what;
        EXPECT_EQ(WTERMSIG(program.status), way.expectSignal) << way.what;
    } else {
        ASSERT_TRUE(WIFEXITED(program.status)) << way.what;
        EXPECT_EQ(WEXITSTATUS(program.status), way.expectCode) << way.what;
    }
    ExpectTerminalGivenBack(program);
}

// Every way out a user or the system can take, but SIGKILL, which no program
// can answer.
const WayOut waysOut[] = {
    {"the program returns", "q", 0, 0, 0, 0},
    {"EndProgram with a code", "e", 0, 0, 3, 0},
    {"a run-time error", "r", 0, 0, 2, 0},
    {"Ctrl+C breaks it", "\x03", 0, SIGINT, 0, 0},
    {"an abort", "a", 0, SIGABRT, 0, 0},
    {"a segmentation fault", "s", 0, SIGSEGV, 0, 0},
    {"a stack overflow", "o", 0, SIGSEGV, 0, 0},
    {"SIGINT", nullptr, SIGINT, SIGINT, 0, 0},
    {"SIGTERM", nullptr, SIGTERM, SIGTERM, 0, 0},
    {"SIGHUP", nullptr, SIGHUP, SIGHUP, 0, 0},
    {"SIGQUIT", nullptr, SIGQUIT, SIGQUIT, 0, 0},
    {"SIGPIPE", nullptr, SIGPIPE, SIGPIPE, 0, 0},
    {"SIGUSR1", nullptr, SIGUSR1, SIGUSR1, 0, 0},
    {"SIGUSR2", nullptr, SIGUSR2, SIGUSR2, 0, 0},
    {"SIGALRM", nullptr, SIGALRM, SIGALRM, 0, 0},
    {"SIGVTALRM", nullptr, SIGVTALRM, SIGVTALRM, 0, 0},
    {"SIGPROF", nullptr, SIGPROF, SIGPROF, 0, 0},
    {"SIGXCPU", nullptr, SIGXCPU, SIGXCPU, 0, 0},
    {"SIGXFSZ", nullptr, SIGXFSZ, SIGXFSZ, 0, 0},
    {"SIGTRAP", nullptr, SIGTRAP, SIGTRAP, 0, 0},
    {"SIGSYS", nullptr, SIGSYS, SIGSYS, 0, 0},
    {"SIGBUS", nullptr, SIGBUS, SIGBUS, 0, 0},
    {"SIGFPE", nullptr, SIGFPE, SIGFPE, 0, 0},
    {"SIGILL", nullptr, SIGILL, SIGILL, 0, 0},
    {"SIGSTKFLT", nullptr, SIGSTKFLT, SIGSTKFLT, 0, 0},
    {"SIGIO", nullptr, SIGIO, SIGIO, 0, 0},
    {"SIGPWR", nullptr, SIGPWR, SIGPWR, 0, 0},
    {"a real-time signal", nullptr, 40, 40, 0, 0},
    {"SIGHUP ignored at the start, as nohup leaves it", nullptr, SIGHUP, 0, 0, SIGHUP},
    {"SIGUSR1 ignored at the start", nullptr, SIGUSR1, 0, 0, SIGUSR1},
};

// "a run-time error" runs as ARunTimeError.
std::string WayOutName(const testing::TestParamInfo<WayOut>& info) {
    std::string name;
    bool upper = true;
    for (const char* c = info.param.what; *c; ++c) {
        if (!std::isalnum(static_cast<unsigned char>(*c))) {
            upper = true;
            continue;
        }
        name += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(*c))) : *c;
        upper = false;
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Pty, TerminalWayOut, testing::ValuesIn(waysOut), WayOutName);

TEST(TerminalPty, RunTimeErrorReportStaysOnTheMainScreen) {
    // The terminal asked for, and the one the default display falls back to
    // where the window's display server does not answer.
    const std::vector<std::string> ways[] = {{}, {"VPC_DISPLAY=auto", "DISPLAY=:65000"}};
    for (const std::vector<std::string>& extra : ways) {
        SCOPED_TRACE(extra.empty() ? "asked for" : "fallen back to");
        PtyProgram program;
        program.extraEnvironment = extra;
        ASSERT_TRUE(program.Start(Probe, 80, 25));
        ASSERT_TRUE(program.ShowsSoon(ProbeText)) << program.output;
        program.Type("r");
        ASSERT_TRUE(program.WaitForEnd());
        const std::size_t left = program.output.rfind("\x1b[?1049l");
        const std::size_t report = program.output.rfind("Runtime error 2.");
        ASSERT_NE(report, std::string::npos) << program.output;
        EXPECT_GT(report, left) << "written after the alternate screen is gone, so it stays";
        EXPECT_EQ(program.output.find("Runtime error 2.", left), report)
            << "once, as DOS left it, not again below the last screen";
    }
}

// What was written on the terminal's own screen once the alternate one was
// left for good, drawn from the top of a cleared terminal.
ScreenModel AfterTheEnd(const PtyProgram& program) {
    const std::size_t left = program.output.rfind("\x1b[?1049l");
    return program.ScreenSince(left == std::string::npos ? program.output.size() : left);
}

TEST(TerminalPty, TheFirstScreenShownIsTheProgramsNotABlankOne) {
    PtyProgram program;
    ASSERT_TRUE(program.Start(Probe, 80, 25));
    ASSERT_TRUE(program.ShowsSoon(ProbeText)) << program.output;
    // The terminal just before the probe's first line arrived: its own
    // blank screen still, no screen of the machine's drawn over it.
    ScreenModel before(80, 25);
    before.Apply(program.output.substr(0, program.output.find(ProbeText)));
    int drawn = 0;
    for (const TerminalCell& cell : before.cells)
        drawn += cell == TerminalCell{} ? 0 : 1;
    EXPECT_EQ(drawn, 0) << program.output;
}

TEST(TerminalPty, TheLastTextScreenStaysReadableAfterTheEnd) {
    PtyProgram program;
    ASSERT_TRUE(program.Start(Probe, 90, 30));
    ASSERT_TRUE(program.ShowsSoon(ProbeText)) << program.output;
    program.Type("x");
    ASSERT_TRUE(program.ShowsSoon("key 2D78"));
    program.Type("q");
    ASSERT_TRUE(program.WaitForEnd());
    ExpectTerminalGivenBack(program);
    const ScreenModel after = AfterTheEnd(program);
    EXPECT_FALSE(after.alternateScreen);
    EXPECT_EQ(after.Row(0).find(ProbeText), 0u) << "from the first column: " << after.Row(0);
    EXPECT_EQ(after.Row(2).find("key 2D78"), 0u) << after.Row(2);
    // In its colours: white on blue, the whole screen painted as the PC showed
    // it, in the 256 colours a silent xterm-256color gets.
    const TerminalColour white = TerminalColourOfText(15, ColourDepth::Ansi256);
    const TerminalColour blue = TerminalColourOfText(1, ColourDepth::Ansi256);
    EXPECT_EQ(after.At(0, 0).foreground, white);
    EXPECT_EQ(after.At(0, 0).background, blue);
    EXPECT_EQ(after.At(79, 24).background, blue);
    EXPECT_EQ(after.pen, TerminalCell{}) << "the shell's prompt gets its own colours";
}

TEST(TerminalPty, FrostlinsMemoryMessageIsLeftAboveThePrompt) {
    const std::string frostlin = Disk() + "/FROSTLIN.EXE";
    PtyProgram program;
    program.extraEnvironment = {"VPC_MEMORY=313"};
    ASSERT_TRUE(program.Start(frostlin.c_str(), 80, 25));
    ASSERT_TRUE(program.WaitForEnd());
    ASSERT_TRUE(WIFEXITED(program.status));
    EXPECT_EQ(WEXITSTATUS(program.status), 1);
    ExpectTerminalGivenBack(program);
    const ScreenModel after = AfterTheEnd(program);
    EXPECT_NE(after.Row(2).find("SORRY You must have 256k free to run Frostlin!"),
              std::string::npos)
        << program.output;
    // The message is the screen's last line; the blank rows under it are left out,
    // so the prompt comes right after it.
    EXPECT_EQ(after.row, 3);
    EXPECT_EQ(after.column, 0);
}

TEST(TerminalPty, StandardErrorWaitsUntilTheTerminalIsGivenBack) {
    PtyProgram program;
    ASSERT_TRUE(program.Start(Probe, 80, 25));
    ASSERT_TRUE(program.ShowsSoon(ProbeText)) << program.output;
    program.Type("w");
    ASSERT_TRUE(program.ShowsSoon("key 1177"));
    program.Type("x");
    ASSERT_TRUE(program.ShowsSoon("key 2D78"));
    EXPECT_EQ(program.output.find("probe complaint"), std::string::npos)
        << "nothing written across the screen";
    program.Type("q");
    ASSERT_TRUE(program.WaitForEnd());
    ExpectTerminalGivenBack(program);
    const std::size_t left = program.output.rfind("\x1b[?1049l");
    const std::size_t complaint = program.output.rfind("probe complaint");
    ASSERT_NE(complaint, std::string::npos) << program.output;
    EXPECT_GT(complaint, left) << "shown on the terminal's own screen";
}

TEST(TerminalPty, AStoppedJobGivesTheTerminalBackAndTakesItAgainOnContinue) {
    PtyProgram program;
    program.asJob = true;
    ASSERT_TRUE(program.Start(Probe, 80, 25));
    ASSERT_TRUE(program.ShowsSoon(ProbeText)) << program.output;
    kill(program.job, SIGTSTP); // Ctrl+Z, as the terminal sends it
    ASSERT_TRUE(program.SeesStop());
    ASSERT_TRUE(program.ReadUntil([&] { return !program.Screen().alternateScreen; }));
    EXPECT_TRUE(SameModes(program.Modes(), program.before)) << "the shell's modes while stopped";
    EXPECT_TRUE(program.Screen().cursorVisible);

    const std::size_t mark = program.output.size();
    kill(program.job, SIGCONT); // fg
    ASSERT_TRUE(program.ReadUntil([&] {
        const ScreenModel again = program.ScreenSince(mark);
        return again.alternateScreen && again.Shows(ProbeText);
    })) << "repainted in full";
    EXPECT_FALSE(program.Modes().c_lflag & ICANON);
    EXPECT_FALSE(program.Modes().c_lflag & ECHO);
    program.Type("x");
    EXPECT_TRUE(program.ShowsSoon("key 2D78")) << "keys are read again, at once";
    program.Type("q");
    ASSERT_TRUE(program.WaitForEnd());
    ASSERT_TRUE(WIFEXITED(program.status));
    EXPECT_EQ(WEXITSTATUS(program.status), 0);
    ExpectTerminalGivenBack(program);
}

// SIGSTOP cannot be seen, and the shell puts its own modes back meanwhile:
// the continue alone must take raw mode again and repaint.
TEST(TerminalPty, AContinueAfterSigstopTakesRawModeAgainAndRepaints) {
    PtyProgram program;
    ASSERT_TRUE(program.Start(Probe, 80, 25));
    ASSERT_TRUE(program.ShowsSoon(ProbeText)) << program.output;
    kill(program.pid, SIGSTOP);
    int status = 0;
    ASSERT_EQ(waitpid(program.pid, &status, WUNTRACED), program.pid);
    ASSERT_TRUE(WIFSTOPPED(status));
    tcsetattr(program.slave, TCSANOW, &program.before);
    program.Read(100);
    const std::size_t mark = program.output.size();
    kill(program.pid, SIGCONT);
    ASSERT_TRUE(program.ReadUntil([&] {
        return program.ScreenSince(mark).Shows(ProbeText) && !(program.Modes().c_lflag & ICANON);
    })) << "raw again and repainted";
    EXPECT_FALSE(program.Modes().c_lflag & ECHO);
    program.Type("x");
    EXPECT_TRUE(program.ShowsSoon("key 2D78"));
    program.Type("q");
    ASSERT_TRUE(program.WaitForEnd());
    ExpectTerminalGivenBack(program);
}

TEST(TerminalPty, ATerminalWithoutEscapeSequencesIsRefusedOrLeftAlone) {
    struct Case {
        const char* what;
        std::vector<std::string> environment;
        const char* said;
    };
    const Case cases[] = {
        {"TERM=dumb asked for the terminal", {"TERM=dumb"}, "TERM=dumb"},
        {"no TERM asked for the terminal", {"TERM"}, "TERM is not set"},
    };
    for (const Case& c : cases) {
        PtyProgram program;
        program.extraEnvironment = c.environment;
        ASSERT_TRUE(program.Start(Probe, 80, 25));
        ASSERT_TRUE(program.WaitForEnd()) << c.what;
        ASSERT_TRUE(WIFEXITED(program.status)) << c.what;
        EXPECT_EQ(WEXITSTATUS(program.status), 1) << c.what;
        EXPECT_NE(program.output.find(c.said), std::string::npos) << c.what << program.output;
        EXPECT_EQ(program.output.find("\x1b"), std::string::npos)
            << c.what << ": not one escape sequence";
        EXPECT_TRUE(SameModes(program.Modes(), program.before)) << c.what;
    }
    // Chosen by default, the display is headless, and says so.
    PtyProgram program;
    program.extraEnvironment = {"TERM=dumb", "VPC_DISPLAY=auto"};
    ASSERT_TRUE(program.Start(Probe, 80, 25));
    ASSERT_TRUE(program.ReadUntil([&] {
        return program.output.find("VPC_DISPLAY=terminal, sdl or headless") != std::string::npos;
    })) << program.output;
    EXPECT_NE(program.output.find("running headless"), std::string::npos) << program.output;
    EXPECT_EQ(program.output.find("\x1b"), std::string::npos);
    kill(program.pid, SIGTERM);
    ASSERT_TRUE(program.WaitForEnd());
    EXPECT_TRUE(WIFSIGNALED(program.status));
}

TEST(TerminalPty, KeysArriveAsBiosKeyWords) {
    struct Typed {
        const char* bytes;
        const char* shown;
    };
    const Typed typed[] = {
        {"x", "key 2D78"},         {"\x1b[A", "key 4800"},  {"\x1b[Z", "key 0F00"},
        {"\x1b[1;5D", "key 7300"}, {"\x1b[3~", "key 5300"}, {"\x1b[6~", "key 5100"},
        {"\x1bOr", "key 5032"},    {"\x1b", "key 011B"},    {"\r", "key 1C0D"},
        {"\x1bx", "key 2D00"},     {"\x1bOd", "key 7300"},
    };
    PtyProgram program;
    ASSERT_TRUE(program.Start(Probe, 80, 25));
    ASSERT_TRUE(program.ShowsSoon(ProbeText)) << program.output;
    for (const Typed& t : typed) {
        program.Type(t.bytes);
        // Esc alone is told from a sequence only by the silence after it.
        EXPECT_TRUE(program.ShowsSoon(t.shown)) << "typed " << testing::PrintToString(t.bytes);
        program.Type("z"); // a different key in between, so each answer is new
        EXPECT_TRUE(program.ShowsSoon("key 2C7A"));
    }
    program.Type("q");
    ASSERT_TRUE(program.WaitForEnd());
    EXPECT_TRUE(WIFEXITED(program.status));
}

// The probe's picture: left half red through the standard palette, right
// half black, the text screen gone.
bool ShowsProbesPicture(PtyProgram& program) {
    const PictureArea area = PictureAreaFor(80, 25);
    const int middleRow = area.top + area.rows / 2;
    const ScreenModel screen = program.Screen();
    return screen.At(area.left + 2, middleRow).background == 0xAA0000u &&
           screen.At(area.left + area.columns - 3, middleRow).background == 0x000000u &&
           !screen.Shows(ProbeText);
}

TEST(TerminalPty, BellWrittenToTheConsoleRingsTheTerminal) {
    PtyProgram program;
    ASSERT_TRUE(program.Start(Probe, 80, 25));
    ASSERT_TRUE(program.ShowsSoon(ProbeText)) << program.output;
    EXPECT_EQ(program.Screen().bells, 0);
    program.Type("b");
    ASSERT_TRUE(program.ReadUntil([&] { return program.Screen().bells == 1; }));
    program.Type("b");
    ASSERT_TRUE(program.ReadUntil([&] { return program.Screen().bells == 2; }));
}

TEST(TerminalPty, CtrlCEndsTheChildProgramAndTheHostGoesOn) {
    PtyProgram program;
    ASSERT_TRUE(program.Start(Probe, 80, 25));
    ASSERT_TRUE(program.ShowsSoon(ProbeText)) << program.output;
    program.Type("c");
    ASSERT_TRUE(program.ShowsSoon(StandinText)) << "the child draws on the same screen";
    program.Type("\x03");
    // Ended by a break, as DOS reports it: the high byte says how.
    ASSERT_TRUE(program.ShowsSoon("child ended 0100")) << program.Screen().Row(2);
    EXPECT_FALSE(program.Modes().c_lflag & ICANON) << "the host still has the terminal";
    program.Type("q");
    ASSERT_TRUE(program.WaitForEnd());
    ASSERT_TRUE(WIFEXITED(program.status));
    EXPECT_EQ(WEXITSTATUS(program.status), 0);
    ExpectTerminalGivenBack(program);
}

TEST(TerminalPty, GraphicsShowsThePictureInTrueColour) {
    PtyProgram program;
    ASSERT_TRUE(program.Start(Probe, 80, 25, "truecolor"));
    ASSERT_TRUE(program.ShowsSoon(ProbeText)) << program.output;
    program.Type("g");
    ASSERT_TRUE(program.ReadUntil([&] { return ShowsProbesPicture(program); }))
        << program.output.substr(0, 400);
    EXPECT_FALSE(program.Screen().cursorVisible);
    program.Type(" ");
    ASSERT_TRUE(program.ShowsSoon(ProbeText)) << "back to the text screen";
    program.Type("q");
    ASSERT_TRUE(program.WaitForEnd());
}

// In the C locale the terminal reads ASCII: the launcher's menu frame comes
// through the line-drawing set, no byte is beyond ASCII, and the set is
// switched out again for the shell at a stop of the job and at the end.
TEST(TerminalPty, InTheCLocaleFramesAreLineDrawingAndNoByteIsBeyondAscii) {
    const std::string tessarin = Disk() + "/TESSARIN.EXE";
    PtyProgram program;
    program.asJob = true;
    program.extraEnvironment = {"LC_ALL=C"};
    ASSERT_TRUE(program.Start(tessarin.c_str(), 80, 25));
    // The first screen is sent once Tessarin waits for a key: Enter pulls its
    // first menu down.
    ASSERT_TRUE(program.ShowsSoon("Tessarin, the disk's launcher")) << program.output;
    program.Type("\r");
    ASSERT_TRUE(program.ShowsSoon("\u2502 Quit! \u2502")) << program.output;
    const ScreenModel screen = program.Screen();
    int row = 0;
    while (screen.Row(row).find("Quit!") == std::string::npos)
        ++row;
    const std::size_t left = screen.Row(row - 1).find("\u250C");
    ASSERT_NE(left, std::string::npos) << screen.Row(row - 1);
    EXPECT_NE(screen.Row(row - 1).find("\u250C\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2510"),
              std::string::npos)
        << screen.Row(row - 1);
    EXPECT_NE(screen.Row(row + 1).find("\u2514\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2518"),
              std::string::npos)
        << screen.Row(row + 1);

    std::size_t mark = program.output.size();
    kill(program.job, SIGTSTP);
    ASSERT_TRUE(program.SeesStop());
    ASSERT_TRUE(program.ReadUntil([&] { return !program.Screen().alternateScreen; }));
    EXPECT_NE(program.output.find(LineDrawingOut, mark), std::string::npos)
        << "the give-back switches the line-drawing set out";
    mark = program.output.size();
    kill(program.job, SIGCONT);
    ASSERT_TRUE(program.ReadUntil([&] {
        return program.ScreenSince(mark).Shows("\u2502 Quit! \u2502");
    })) << "the frame drawn again after the continue";

    program.Type("\r"); // Quit!
    ASSERT_TRUE(program.WaitForEnd());
    ExpectTerminalGivenBack(program);
    for (std::size_t i = 0; i < program.output.size(); ++i)
        ASSERT_LT(static_cast<unsigned char>(program.output[i]), 0x80) << "at " << i;
    EXPECT_FALSE(program.Screen().lineDrawing) << "the shell reads ASCII again";
}

// Without UTF-8 a full block is a blank in its colour, and a picture is cells
// of one colour each: still no byte beyond ASCII.
TEST(TerminalPty, InTheCLocaleBlocksAndPicturesAreColouredCells) {
    PtyProgram program;
    program.extraEnvironment = {"LC_ALL=C"};
    ASSERT_TRUE(program.Start(Probe, 80, 25, "truecolor"));
    ASSERT_TRUE(program.ShowsSoon(ProbeText)) << program.output;
    const ScreenModel text = program.Screen();
    EXPECT_EQ(text.At(2 * 6, 1).glyph, U' ');
    EXPECT_EQ(text.At(2 * 6, 1).background, 0xAA5500u) << "the brown blocks";
    program.Type("g");
    ASSERT_TRUE(program.ReadUntil([&] { return ShowsProbesPicture(program); }))
        << program.output.substr(0, 400);
    program.Type(" ");
    ASSERT_TRUE(program.ShowsSoon(ProbeText)) << "back to the text screen";
    program.Type("q");
    ASSERT_TRUE(program.WaitForEnd());
    for (std::size_t i = 0; i < program.output.size(); ++i)
        ASSERT_LT(static_cast<unsigned char>(program.output[i]), 0x80) << "at " << i;
}

// The front end's thread looks at the screen while the program draws and
// writes without pause; the picture still comes through and the sanitizer
// builds see no race but the one the screen's reading discipline declares.
TEST(TerminalPty, APictureDrawnWithoutPauseReachesTheTerminal) {
    PtyProgram program;
    ASSERT_TRUE(program.Start(Probe, 80, 25, "truecolor"));
    ASSERT_TRUE(program.ShowsSoon(ProbeText)) << program.output;
    program.Type("d");
    const PictureArea area = PictureAreaFor(80, 25);
    auto redShown = [&] {
        const ScreenModel screen = program.Screen();
        for (int row = area.top; row < area.top + area.rows; ++row)
            if (screen.At(area.left + 2, row).background == 0xAA0000u ||
                screen.At(area.left + 2, row).foreground == 0xAA0000u)
                return true;
        return false;
    };
    ASSERT_TRUE(program.ReadUntil(redShown)) << program.output.substr(0, 400);
    program.Type(" ");
    ASSERT_TRUE(program.ShowsSoon(ProbeText)) << "back to the text screen";
    program.Type("q");
    ASSERT_TRUE(program.WaitForEnd());
    ASSERT_TRUE(WIFEXITED(program.status));
    EXPECT_EQ(WEXITSTATUS(program.status), 0);
}

TEST(TerminalPty, SmallTerminalAsksToBeEnlargedAndRedrawsWhenItIs) {
    PtyProgram program;
    ASSERT_TRUE(program.Start(Probe, 79, 25));
    ASSERT_TRUE(program.ShowsSoon(TerminalTooSmallMessage)) << program.output;
    EXPECT_FALSE(program.Screen().Shows(ProbeText)) << "no screen in a terminal it does not fit";
    program.Resize(80, 25);
    ASSERT_TRUE(program.ShowsSoon(ProbeText)) << program.output;
    EXPECT_FALSE(program.Screen().Shows(TerminalTooSmallMessage));
    program.Resize(80, 24);
    ASSERT_TRUE(program.ShowsSoon(TerminalTooSmallMessage)) << "shrunk again";
    program.Resize(100, 30);
    ASSERT_TRUE(program.ShowsSoon(ProbeText));
    program.Type("q");
    ASSERT_TRUE(program.WaitForEnd());
    ExpectTerminalGivenBack(program);
}

TEST(TerminalPty, WithoutATerminalItSaysSoAndEnds) {
    int errors[2];
    ASSERT_EQ(pipe(errors), 0);
    std::vector<std::string> env = TerminalEnvironment(nullptr);
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(errors[1], 2);
        char* argv[] = {const_cast<char*>(Probe), nullptr};
        execve(Probe, argv, envp.data());
        _exit(127);
    }
    close(errors[1]);
    std::string message;
    char buffer[512];
    ssize_t n;
    while ((n = read(errors[0], buffer, sizeof buffer)) > 0)
        message.append(buffer, static_cast<std::size_t>(n));
    close(errors[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_NE(message.find("needs a terminal"), std::string::npos) << message;
}

// The keys the probe read, from its log.
std::string KeysRead(const std::string& log) {
    std::string keys;
    if (FILE* f = std::fopen(log.c_str(), "r")) {
        char line[16];
        while (std::fgets(line, sizeof line, f))
            keys += std::string(line, 4) + " ";
        std::fclose(f);
    }
    return keys;
}

// xterm as a VT340 answers the front end's questions at start: the text
// screen stays text, the graphics screen comes as sixel, and none of the
// answer's bytes reaches the program as a key.
TEST(TerminalPty, ATerminalWithSixelGetsPixelsAndItsAnswersAreNoKeys) {
    const std::string log = testing::TempDir() + "sixel_keys_" + std::to_string(getpid());
    std::remove(log.c_str());
    PtyProgram program;
    program.extraEnvironment = {"PROBE_KEY_LOG=" + log};
    ASSERT_TRUE(program.Start(Probe, 80, 25, "truecolor"));
    ASSERT_TRUE(program.ReadUntil([&] {
        return program.output.find(TerminalQuestions(true, ColourQuestions::None)) !=
               std::string::npos;
    }));
    program.Type("\x1b[?63;1;2;4;6;9;15;16;22;28c");
    ASSERT_TRUE(program.ShowsSoon(ProbeText)) << "the text screen as characters";
    program.Type("x");
    ASSERT_TRUE(program.ShowsSoon("key 2D78"));
    program.Type("g");
    const std::size_t before = program.output.size();
    ASSERT_TRUE(program.ReadUntil([&] {
        return program.output.find("\x1bP0;1;0q", before) != std::string::npos &&
               !program.Screen().Shows(ProbeText);
    })) << "a sixel picture";
    const std::size_t picture = program.output.find("\x1bP0;1;0q", before);
    program.Type(" "); // the picture's key: back to the text screen
    ASSERT_TRUE(program.ShowsSoon("key 2267")) << "back to text";
    EXPECT_NE(program.output.find("\x1b[2J", picture), std::string::npos)
        << "the screen cleared, the picture with it";
    program.Type("q");
    ASSERT_TRUE(program.WaitForEnd());
    EXPECT_EQ(KeysRead(log), "2D78 2267 1071 ");
    std::remove(log.c_str());
}

// An answer that comes after the front end stopped waiting for it is taken
// off the input all the same.
// kitty answers the keyboard question: its escape codes told apart are
// turned on after the answer, Esc comes as CSI 27 u and counts at once, and
// every way out, a break among them, turns them off before the main screen.
TEST(TerminalPty, ATerminalWithTheKeyboardProtocolSendsEscApartAndGetsItsModeBack) {
    struct Way {
        const char* what;
        const char* typed;
        int signal;
    };
    const Way ways[] = {
        {"the program returns", "q", 0},
        {"Ctrl+C as kitty sends it", "\x1b[99;5u", 0},
        {"a segmentation fault", "s", 0},
        {"SIGTERM", nullptr, SIGTERM},
    };
    for (const Way& way : ways) {
        PtyProgram program;
        ASSERT_TRUE(program.Start(Probe, 80, 25));
        ASSERT_TRUE(
            program.ReadUntil([&] { return program.output.find("\x1b[?u") != std::string::npos; }));
        program.Type("\x1b[?0u\x1b[?62;c");
        ASSERT_TRUE(program.ShowsSoon(ProbeText)) << way.what;
        const std::size_t on = program.output.find("\x1b[>1u");
        ASSERT_NE(on, std::string::npos) << way.what;
        EXPECT_LT(program.output.find("\x1b[?1049h"), on) << way.what;
        program.Type("\x1b[27u");
        EXPECT_TRUE(program.ShowsSoon("key 011B")) << way.what;
        if (way.typed) program.Type(way.typed);
        if (way.signal) kill(program.pid, way.signal);
        ASSERT_TRUE(program.WaitForEnd()) << way.what;
        const std::size_t off = program.output.find("\x1b[<u", on);
        ASSERT_NE(off, std::string::npos) << way.what;
        EXPECT_LT(off, program.output.find("\x1b[?1049l", on)) << way.what;
        ExpectTerminalGivenBack(program);
    }
}

TEST(TerminalPty, AnAnswerComingLateIsNoKeyEither) {
    const std::string log = testing::TempDir() + "late_keys_" + std::to_string(getpid());
    std::remove(log.c_str());
    PtyProgram program;
    program.extraEnvironment = {"PROBE_KEY_LOG=" + log};
    ASSERT_TRUE(program.Start(Probe, 80, 25));
    ASSERT_TRUE(program.ShowsSoon(ProbeText));
    program.Type("\x1b_Gi=31;OK\x1b\\\x1b[6;20;10t\x1b[?62;4;22cx");
    ASSERT_TRUE(program.ShowsSoon("key 2D78"));
    program.Type("q");
    ASSERT_TRUE(program.WaitForEnd());
    EXPECT_EQ(KeysRead(log), "2D78 1071 ");
    std::remove(log.c_str());
}

} // namespace
