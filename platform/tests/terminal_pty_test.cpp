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

#include "platform/display/terminal_compose.h"
#include "terminal_screen_model.h"

extern char** environ;

namespace {

// Generous: these wait for a program to start and end, they time nothing.
// Each wait ends as soon as what it waits for is there.
constexpr auto Patience = std::chrono::seconds(30);

const char* const Probe = VPC_TERMINAL_PROBE;
const char* const ProbeText = "Terminal probe ready";
const char* const StandinText = "CAROMY is not on this copy of the disk.";

// The environment of this test with the terminal front end asked for, and
// the terminal's description fixed whatever the caller's terminal is.
std::vector<std::string> TerminalEnvironment(const char* colorTerm) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        if (entry.starts_with("VPC_DISPLAY=") || entry.starts_with("TERM=") ||
            entry.starts_with("COLORTERM=") || entry.starts_with("VPC_MACHINE_FD="))
            continue;
        env.push_back(entry);
    }
    env.push_back("VPC_DISPLAY=terminal");
    env.push_back("TERM=xterm-256color");
    if (colorTerm) env.push_back(std::string("COLORTERM=") + colorTerm);
    return env;
}

bool SameModes(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// A program running on the slave side of a pseudo-terminal. The test keeps
// the slave open too, so the terminal's modes can be read after the end.
struct PtyProgram {
    pid_t pid = -1;
    int master = -1;
    int slave = -1;
    int columns = 0, rows = 0;
    termios before{};
    std::string output;
    int status = 0;
    bool ended = false;

    bool Start(const char* path, int c, int r, const char* colorTerm = nullptr) {
        columns = c;
        rows = r;
        winsize size{};
        size.ws_col = static_cast<unsigned short>(columns);
        size.ws_row = static_cast<unsigned short>(rows);
        if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) return false;
        tcgetattr(slave, &before);
        std::vector<std::string> env = TerminalEnvironment(colorTerm);
        std::vector<char*> envp;
        for (std::string& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        pid = fork();
        if (pid == 0) {
            close(master);
            setsid();
            ioctl(slave, TIOCSCTTY, 0);
            dup2(slave, 0);
            dup2(slave, 1);
            dup2(slave, 2);
            if (slave > 2) close(slave);
            char* argv[] = {const_cast<char*>(path), nullptr};
            execve(path, argv, envp.data());
            _exit(127);
        }
        fcntl(master, F_SETFL, O_NONBLOCK);
        return pid > 0;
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

    bool ShowsSoon(const std::string& text) {
        return ReadUntil([&] { return Screen().Shows(text); });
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
        if (master >= 0) close(master);
        if (slave >= 0) close(slave);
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
};

void PrintTo(const WayOut& way, std::ostream* out) {
    *out << way.what;
}

class TerminalWayOut : public testing::TestWithParam<WayOut> {};

TEST_P(TerminalWayOut, LeavesTheTerminalAsItFoundIt) {
    const WayOut& way = GetParam();
    PtyProgram program;
    ASSERT_TRUE(program.Start(Probe, 100, 30));
    ASSERT_TRUE(program.ShowsSoon(ProbeText)) << program.output;
    EXPECT_FALSE(program.Modes().c_lflag & ICANON) << "raw mode while running";
    EXPECT_FALSE(program.Modes().c_lflag & ECHO);
    EXPECT_FALSE(program.Modes().c_lflag & ISIG) << "Ctrl+C comes as a key, not a signal";

    if (way.typed) program.Type(way.typed);
    if (way.signal) kill(program.pid, way.signal);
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

const WayOut waysOut[] = {
    {"the program returns", "q", 0, 0, 0},        {"EndProgram with a code", "e", 0, 0, 3},
    {"a run-time error", "r", 0, 0, 2},           {"Ctrl+C breaks it", "\x03", 0, SIGINT, 0},
    {"SIGINT", nullptr, SIGINT, SIGINT, 0},       {"SIGTERM", nullptr, SIGTERM, SIGTERM, 0},
    {"SIGHUP", nullptr, SIGHUP, SIGHUP, 0},       {"an abort", "a", 0, SIGABRT, 0},
    {"a segmentation fault", "s", 0, SIGSEGV, 0},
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
    PtyProgram program;
    ASSERT_TRUE(program.Start(Probe, 80, 25));
    ASSERT_TRUE(program.ShowsSoon(ProbeText)) << program.output;
    program.Type("r");
    ASSERT_TRUE(program.WaitForEnd());
    const std::size_t left = program.output.rfind("\x1b[?1049l");
    const std::size_t report = program.output.rfind("Runtime error 2.");
    ASSERT_NE(report, std::string::npos) << program.output;
    EXPECT_GT(report, left) << "written after the alternate screen is gone, so it stays";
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
    // Left half red through the standard palette, right half black.
    const PictureArea area = PictureAreaFor(80, 25);
    const int middleRow = area.top + area.rows / 2;
    auto pictureShown = [&] {
        const ScreenModel screen = program.Screen();
        return screen.At(area.left + 2, middleRow).background == 0xAA0000u &&
               screen.At(area.left + area.columns - 3, middleRow).background == 0x000000u &&
               !screen.Shows(ProbeText);
    };
    ASSERT_TRUE(program.ReadUntil(pictureShown)) << program.output.substr(0, 400);
    EXPECT_FALSE(program.Screen().cursorVisible);
    program.Type(" ");
    ASSERT_TRUE(program.ShowsSoon(ProbeText)) << "back to the text screen";
    program.Type("q");
    ASSERT_TRUE(program.WaitForEnd());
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

} // namespace
