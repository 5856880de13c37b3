// The terminal front end as a user meets it: a real program of the disk in
// a pseudo-terminal, and the terminal as it is left behind.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

extern char** environ;

namespace {

// Generous: these wait for a program to start and end, they time nothing.
constexpr auto Patience = std::chrono::seconds(30);

const char* const Standin = "CAROMY.EXE";
const char* const StandinText = "CAROMY is not on this copy of the disk.";

std::string DiskProgram(const char* name) {
    const char* disk = std::getenv("VPC_DISK");
    return disk ? std::string(disk) + "/" + name : std::string();
}

// The environment of this test with the terminal front end asked for.
std::vector<std::string> TerminalEnvironment() {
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
    termios before{};
    std::string output;
    int status = 0;
    bool ended = false;

    bool Start(const std::string& path, int columns, int rows) {
        winsize size{};
        size.ws_col = static_cast<unsigned short>(columns);
        size.ws_row = static_cast<unsigned short>(rows);
        if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) return false;
        tcgetattr(slave, &before);
        std::vector<std::string> env = TerminalEnvironment();
        std::vector<char*> envp;
        for (std::string& e : env) envp.push_back(e.data());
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
            char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
            execve(path.c_str(), argv, envp.data());
            _exit(127);
        }
        fcntl(master, F_SETFL, O_NONBLOCK);
        return pid > 0;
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

    bool Shows(const char* text) const { return output.find(text) != std::string::npos; }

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

    void Type(const char* bytes) {
        [[maybe_unused]] ssize_t n = write(master, bytes, std::strlen(bytes));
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

// What the terminal must look like after the program is gone.
void ExpectTerminalGivenBack(const PtyProgram& program) {
    EXPECT_TRUE(SameModes(program.Modes(), program.before)) << "terminal modes put back";
    const std::size_t entered = program.output.rfind("\x1b[?1049h");
    const std::size_t left = program.output.rfind("\x1b[?1049l");
    ASSERT_NE(entered, std::string::npos) << "the alternate screen was used";
    ASSERT_NE(left, std::string::npos) << "the alternate screen was left";
    EXPECT_GT(left, entered);
    EXPECT_GT(program.output.rfind("\x1b[?25h"), entered) << "the cursor shows again";
}

struct WayOut {
    const char* what;
    const char* typed; // bytes typed, or null
    int signal;        // signal sent, or 0
    int expectSignal;  // how the program ends: by this signal, or 0 for exit code 0
};

class TerminalWayOut : public testing::TestWithParam<WayOut> {};

TEST_P(TerminalWayOut, LeavesTheTerminalAsItFoundIt) {
    const WayOut& way = GetParam();
    const std::string path = DiskProgram(Standin);
    if (path.empty() || access(path.c_str(), X_OK) != 0) GTEST_SKIP() << "no disk at VPC_DISK";
    PtyProgram program;
    ASSERT_TRUE(program.Start(path, 100, 30));
    ASSERT_TRUE(program.ReadUntil([&] { return program.Shows(StandinText); })) << program.output;
    EXPECT_FALSE(program.Modes().c_lflag & ICANON) << "raw mode while running";
    EXPECT_FALSE(program.Modes().c_lflag & ECHO);

    if (way.typed) program.Type(way.typed);
    if (way.signal) kill(program.pid, way.signal);
    ASSERT_TRUE(program.WaitForEnd());
    if (way.expectSignal) {
        ASSERT_TRUE(WIFSIGNALED(program.status)) << way.what;
        EXPECT_EQ(WTERMSIG(program.status), way.expectSignal);
    } else {
        ASSERT_TRUE(WIFEXITED(program.status)) << way.what;
        EXPECT_EQ(WEXITSTATUS(program.status), 0);
    }
    ExpectTerminalGivenBack(program);
}

const WayOut waysOut[] = {
    {"a key ends the stand-in", "x", 0, 0},
    {"an arrow key ends it too", "\x1b[A", 0, 0},
    {"Ctrl+C breaks it", "\x03", 0, SIGINT},
    {"SIGTERM", nullptr, SIGTERM, SIGTERM},
    {"SIGHUP", nullptr, SIGHUP, SIGHUP},
};

INSTANTIATE_TEST_SUITE_P(Pty, TerminalWayOut, testing::ValuesIn(waysOut));

TEST(TerminalPty, SmallTerminalAsksToBeEnlargedAndRedrawsWhenItIs) {
    const std::string path = DiskProgram(Standin);
    if (path.empty() || access(path.c_str(), X_OK) != 0) GTEST_SKIP() << "no disk at VPC_DISK";
    PtyProgram program;
    ASSERT_TRUE(program.Start(path, 79, 25));
    ASSERT_TRUE(program.ReadUntil([&] { return program.Shows("Please make the terminal"); }))
        << program.output;
    EXPECT_FALSE(program.Shows(StandinText)) << "no screen in a terminal it does not fit";
    winsize bigger{};
    bigger.ws_col = 80;
    bigger.ws_row = 25;
    ioctl(program.master, TIOCSWINSZ, &bigger);
    ASSERT_TRUE(program.ReadUntil([&] { return program.Shows(StandinText); })) << program.output;
    program.Type("x");
    ASSERT_TRUE(program.WaitForEnd());
    ExpectTerminalGivenBack(program);
}

TEST(TerminalPty, WithoutATerminalItSaysSoAndEnds) {
    const std::string path = DiskProgram(Standin);
    if (path.empty() || access(path.c_str(), X_OK) != 0) GTEST_SKIP() << "no disk at VPC_DISK";
    int errors[2];
    ASSERT_EQ(pipe(errors), 0);
    std::vector<std::string> env = TerminalEnvironment();
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(errors[1], 2);
        char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
        execve(path.c_str(), argv, envp.data());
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
