// Programs in a real xterm on an X server of the test's own (Xvfb), read
// back from an X screenshot: Frostlin's figure screen in sixel graphics,
// its frame outline on its known pixels at the expected scale, and the
// text screen in its exact colours, which xterm says it takes only when
// asked. And in a real tmux, the colours it passes on, read back from it,
// and Alt with a key as tmux sends it, during a Vortle picture.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "testkit/testing.h"

extern char** environ;

namespace {

// Generous: these wait for programs to start, they time nothing.
constexpr auto Patience = std::chrono::seconds(40);

std::string FindProgram(const char* name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    std::size_t from = 0;
    while (from <= dirs.size()) {
        const std::size_t to = std::min(dirs.find(':', from), dirs.size());
        const std::string candidate = dirs.substr(from, to - from) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
        from = to + 1;
    }
    return {};
}

// The environment for programs on the test's X server: the display set,
// this session's terminal and picture settings left out, and a UTF-8
// locale for the terminals and the programs in them alike.
std::vector<std::string> XEnvironment(const std::string& display) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        if (entry.starts_with("DISPLAY=") || entry.starts_with("VPC_") ||
            entry.starts_with("TERM=") || entry.starts_with("TMUX=") ||
            entry.starts_with("COLORTERM=") || entry.starts_with("LC_ALL="))
            continue;
        env.push_back(entry);
    }
    env.push_back("LC_ALL=C.UTF-8");
    env.push_back("DISPLAY=" + display);
    env.push_back("VPC_DISPLAY=terminal");
    return env;
}

pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& env,
            int keepFd = -1, int outputFd = -1) {
    std::vector<char*> argv, envp;
    std::vector<std::string> a = args, e = env;
    for (std::string& s : a)
        argv.push_back(s.data());
    argv.push_back(nullptr);
    for (std::string& s : e)
        envp.push_back(s.data());
    envp.push_back(nullptr);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        // Should the test itself be killed (a time limit), its X server and
        // terminal go with it.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) _exit(127);
        setpgid(0, 0);
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(outputFd >= 0 ? outputFd : null, 1);
        dup2(null, 2);
        for (int fd = 3; fd < 1024; ++fd)
            if (fd != keepFd) close(fd);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    return pid;
}

void Stop(pid_t pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    for (int i = 0; i < 100; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

// Runs a program to its end and gives its standard output.
std::string Capture(const std::vector<std::string>& args, const std::vector<std::string>& env) {
    int out[2];
    if (pipe(out) != 0) return {};
    const pid_t pid = Spawn(args, env, -1, out[1]);
    close(out[1]);
    std::string text;
    char buffer[65536];
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
        pollfd p{out[0], POLLIN, 0};
        if (std::chrono::steady_clock::now() > deadline || poll(&p, 1, 1000) < 0) break;
        if (!(p.revents & (POLLIN | POLLHUP))) continue;
        const ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n <= 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    close(out[0]);
    Stop(pid); // a tool that hangs is ended, not waited for
    return text;
}

// An X screenshot in the XWD format, as xwd writes it.
struct Shot {
    int width = 0, height = 0;
    std::vector<uint32_t> rgb;
    uint32_t At(int x, int y) const {
        if (x < 0 || y < 0 || x >= width || y >= height) return 0xDEADBEEF;
        return rgb[static_cast<std::size_t>(y) * width + x];
    }
};

uint32_t Card32(const std::string& d, std::size_t at) {
    const auto b = [&](std::size_t i) {
        return static_cast<uint32_t>(static_cast<uint8_t>(d[at + i]));
    };
    return b(0) << 24 | b(1) << 16 | b(2) << 8 | b(3);
}

bool ReadXwd(const std::string& d, Shot& shot) {
    if (d.size() < 100) return false;
    const uint32_t headerSize = Card32(d, 0), depth = Card32(d, 12);
    const uint32_t width = Card32(d, 16), height = Card32(d, 20), byteOrder = Card32(d, 28);
    const uint32_t bitsPerPixel = Card32(d, 44), bytesPerLine = Card32(d, 48);
    const uint32_t colours = Card32(d, 76);
    if (Card32(d, 4) != 7 || depth != 24 || bitsPerPixel != 32 || width > 10000 || height > 10000)
        return false;
    const std::size_t data = headerSize + static_cast<std::size_t>(colours) * 12;
    if (d.size() < data + static_cast<std::size_t>(bytesPerLine) * height) return false;
    shot.width = static_cast<int>(width);
    shot.height = static_cast<int>(height);
    shot.rgb.resize(static_cast<std::size_t>(width) * height);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            const std::size_t at = data + static_cast<std::size_t>(y) * bytesPerLine + 4 * x;
            const auto b = [&](std::size_t i) {
                return static_cast<uint32_t>(static_cast<uint8_t>(d[at + i]));
            };
            const uint32_t pixel = byteOrder == 0 ? b(0) | b(1) << 8 | b(2) << 16 | b(3) << 24
                                                  : b(3) | b(2) << 8 | b(1) << 16 | b(0) << 24;
            shot.rgb[static_cast<std::size_t>(y) * width + x] = pixel & 0xFFFFFF;
        }
    return true;
}

// The figure screen's frame, as Frostlin draws it on the 640 x 350 screen:
// the corners of its outer and inner outlines.
struct Point {
    int x, y;
};
constexpr Point outerOutline[] = {{4, 0},     {635, 0},   {635, 3}, {639, 3}, {639, 346},
                                  {635, 346}, {635, 349}, {4, 349}, {4, 346}, {0, 346},
                                  {0, 3},     {4, 3},     {4, 0}};
constexpr Point innerOutline[] = {{7, 2},     {631, 2},   {631, 5}, {635, 5}, {635, 344},
                                  {631, 344}, {631, 347}, {7, 347}, {7, 344}, {4, 344},
                                  {4, 5},     {7, 5},     {7, 2}};

// The screen pixel that shows picture pixel v of total, in a picture of
// size pixels: screen pixel i shows the pixels from i * total / size on, so
// v is shown by those whose range holds it; the middle one is taken.
int Scaled(int v, int size, int total) {
    auto from = [&](long i) { return static_cast<int>(i * total / size); };
    int first = -1, last = -1;
    const long guess = static_cast<long>(v) * size / total;
    for (long i = std::max(0L, guess - 3); i < std::min<long>(size, guess + 4); ++i)
        if (from(i) <= v && v < std::max(from(i + 1), from(i) + 1)) {
            if (first < 0) first = static_cast<int>(i);
            last = static_cast<int>(i);
        }
    return first < 0 ? static_cast<int>(guess) : (first + last) / 2;
}

struct Placement {
    int left, top, width, height;
};

// Every pixel along both outlines shows one colour, not the background's,
// and the gaps beside them stay dark.
std::string CheckOutline(const Shot& shot, const Placement& p, uint32_t& frameColour) {
    auto at = [&](int x, int y) {
        return shot.At(p.left + Scaled(x, p.width, 640), p.top + Scaled(y, p.height, 350));
    };
    frameColour = at(4, 0);
    if (frameColour == 0 || frameColour == 0xFFFFFF) return "no frame colour at the top left";
    for (const auto* outline : {outerOutline, innerOutline}) {
        for (int i = 0; i + 1 < 13; ++i) {
            const Point a = outline[i], b = outline[i + 1];
            const int steps = std::max(std::abs(b.x - a.x), std::abs(b.y - a.y));
            for (int k = 0; k <= steps; ++k) {
                const int x = a.x + (b.x - a.x) * k / std::max(steps, 1);
                const int y = a.y + (b.y - a.y) * k / std::max(steps, 1);
                if (at(x, y) != frameColour) {
                    char what[128];
                    std::snprintf(what, sizeof what, "outline pixel %d,%d shows %06x, not %06x", x,
                                  y, at(x, y), frameColour);
                    return what;
                }
            }
        }
    }
    // Between the outlines at the sides, and just outside the picture.
    if (at(2, 175) == frameColour) return "the gap between the outlines is filled";
    if (at(637, 175) == frameColour) return "the gap at the right is filled";
    if (shot.At(p.left - 3, p.top + p.height / 2) == frameColour) return "frame colour left of it";
    if (shot.At(p.left + p.width + 2, p.top + p.height / 2) == frameColour)
        return "frame colour right of it";
    if (shot.At(p.left + p.width / 2, p.top + p.height + 2) == frameColour)
        return "frame colour below it";
    return {};
}

// Xvfb on a display number it picks and names itself, so tests run side by
// side; the display's name, or empty when it could not start.
std::string StartXvfb(const std::string& xvfb, pid_t& server) {
    int displayPipe[2];
    if (pipe(displayPipe) != 0) return {};
    server = Spawn({xvfb, "-displayfd", std::to_string(displayPipe[1]), "-screen", "0",
                    "1024x768x24", "-nolisten", "tcp", "-br"},
                   XEnvironment(":0"), displayPipe[1]);
    close(displayPipe[1]);
    std::string number;
    const auto deadline = std::chrono::steady_clock::now() + Patience;
    char c;
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd p{displayPipe[0], POLLIN, 0};
        if (poll(&p, 1, 500) <= 0) continue;
        if (read(displayPipe[0], &c, 1) != 1 || c == '\n') break;
        number += c;
    }
    close(displayPipe[0]);
    return number.empty() ? std::string() : ":" + number;
}

// An xterm of 80x25 cells at the top left of the screen, without border or
// scroll bar, running a program.
pid_t StartXterm(const std::string& xterm, const std::vector<std::string>& options,
                 const std::string& program, const std::vector<std::string>& env) {
    std::vector<std::string> args = {xterm};
    args.insert(args.end(), options.begin(), options.end());
    for (const char* a : {"-fa", "DejaVu Sans Mono", "-fs", "12", "-geometry", "80x25+0+0", "-b",
                          "0", "-bw", "0", "+sb", "-e"})
        args.push_back(a);
    args.push_back(program);
    return Spawn(args, env);
}

// The size of xterm's cells, from its window. A window found before xterm
// has given it its 80x25 cells is no measure: it is asked again until the
// cells have a size. False when none came in time.
bool XtermCellSize(const std::string& xdotool, const std::vector<std::string>& env, int& cellWidth,
                   int& cellHeight) {
    int windowWidth = 0, windowHeight = 0;
    const auto sized = [&] { return windowWidth >= 80 * 4 && windowHeight >= 25 * 8; };
    const auto deadline = std::chrono::steady_clock::now() + Patience;
    while (std::chrono::steady_clock::now() < deadline) {
        const std::string geometry =
            Capture({xdotool, "search", "--class", "xterm", "getwindowgeometry"}, env);
        // Of every window the class names, the biggest is the terminal's.
        for (std::size_t at = geometry.find("Geometry: "); at != std::string::npos;
             at = geometry.find("Geometry: ", at + 1)) {
            int width = 0, height = 0;
            if (std::sscanf(geometry.c_str() + at, "Geometry: %dx%d", &width, &height) == 2 &&
                width * height > windowWidth * windowHeight) {
                windowWidth = width;
                windowHeight = height;
            }
        }
        if (sized()) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    cellWidth = windowWidth / 80;
    cellHeight = windowHeight / 25;
    return sized();
}

// An X server of the test's own for an xterm, both stopped at the end.
class TerminalXterm : public testing::Test {
  protected:
    std::string xterm, xdotool, xwd;
    std::vector<std::string> env;
    pid_t server = -1, terminal = -1;
    int cellWidth = 0, cellHeight = 0;

    void SetUp() override {
        const std::string xvfb = FindProgram("Xvfb");
        xterm = FindProgram("xterm");
        xdotool = FindProgram("xdotool");
        xwd = FindProgram("xwd");
        if (xvfb.empty() || xterm.empty() || xdotool.empty() || xwd.empty())
            GTEST_SKIP() << "skipped: Xvfb, xterm, xdotool or xwd is not installed";
        // Two servers started at once may pick the same display number:
        // the one that loses tries again.
        std::string display;
        for (int attempt = 0; attempt < 3 && display.empty(); ++attempt) {
            Stop(server);
            display = StartXvfb(xvfb, server);
        }
        if (display.empty()) GTEST_SKIP() << "skipped: Xvfb could not start";
        env = XEnvironment(display);
    }
    void TearDown() override {
        Stop(terminal);
        Stop(server);
    }

    // The xterm running program, and the size of its cells; false when it
    // did not come up.
    bool OpenXterm(const std::vector<std::string>& options, const std::string& program) {
        terminal = StartXterm(xterm, options, program, env);
        return XtermCellSize(xdotool, env, cellWidth, cellHeight);
    }
};

TEST_F(TerminalXterm, FrostlinsFigureScreenShowsInSixelAtItsScale) {

    const std::string frostlin = std::string(BuildDiskDirectory()) + "/FROSTLIN.EXE";
    // A VT340 has sixel graphics; the front end finds that out by asking.
    if (!OpenXterm({"-ti", "vt340"}, frostlin))
        GTEST_SKIP() << "skipped: xterm could not start on Xvfb";
    const auto deadline = std::chrono::steady_clock::now() + Patience;

    // The picture: 4:3 over the cells of the text screen less the last
    // row, from a cell boundary, in the middle.
    Placement p{};
    p.width = std::min(80 * cellWidth, 24 * cellHeight * 4 / 3);
    p.height = p.width * 3 / 4;
    p.left = (80 - (p.width + cellWidth - 1) / cellWidth) / 2 * cellWidth;
    p.top = (24 - (p.height + cellHeight - 1) / cellHeight) / 2 * cellHeight;

    // A key leaves the title screen for the figures; it is typed again
    // until the picture shows, in case the first came before Frostlin.
    std::string problem = "no screenshot";
    uint32_t frameColour = 0;
    int attempts = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        if (attempts++ % 10 == 0) Capture({xdotool, "mousemove", "400", "250", "type", "x"}, env);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        Shot shot;
        if (!ReadXwd(Capture({xwd, "-root", "-silent"}, env), shot)) continue;
        problem = CheckOutline(shot, p, frameColour);
        if (problem.empty()) break;
    }
    EXPECT_EQ(problem, "") << "cells of " << cellWidth << "x" << cellHeight << ", picture "
                           << p.width << "x" << p.height << " at " << p.left << "," << p.top;
}

// xterm-256color with no COLORTERM, as xterm starts: the front end asks,
// xterm reads the colour back, and the probe's row of the sixteen text
// colours shows brown as the adapter's AA5500, not xterm's olive CDCD00.
TEST_F(TerminalXterm, TheTextScreenGetsItsExactColoursWhereXtermSaysItTakesThem) {
    if (!OpenXterm({"-tn", "xterm-256color"}, VPC_PROBE))
        GTEST_SKIP() << "skipped: xterm could not start on Xvfb";

    // The middle of a cell, 0-based; the row of colours is the second,
    // two full blocks a colour.
    auto middle = [&](const Shot& shot, int column, int row) {
        return shot.At(column * cellWidth + cellWidth / 2, row * cellHeight + cellHeight / 2);
    };
    const uint32_t brown = 0xAA5500, blue = 0x0000AA, grey = 0xAAAAAA, darkGrey = 0x555555;
    uint32_t shown[4] = {};
    const auto deadline = std::chrono::steady_clock::now() + Patience;
    while (std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        Shot shot;
        if (!ReadXwd(Capture({xwd, "-root", "-silent"}, env), shot)) continue;
        const uint32_t now[4] = {middle(shot, 2 * 6, 1), middle(shot, 40, 10),
                                 middle(shot, 2 * 7, 1), middle(shot, 2 * 8, 1)};
        std::copy(now, now + 4, shown);
        if (shown[0] == brown && shown[1] == blue) break;
    }
    EXPECT_EQ(shown[0], brown) << std::hex << "brown is " << shown[0];
    EXPECT_EQ(shown[1], blue) << std::hex << "the probe's background is " << shown[1];
    EXPECT_EQ(shown[2], grey) << std::hex << "light grey is " << shown[2];
    EXPECT_EQ(shown[3], darkGrey) << std::hex << "dark grey is " << shown[3];
}

// A tmux server of the test's own, on a socket no other test uses, with one
// 80x25 pane running a program. The pane stays when its program ends, so
// the way it ended can be read.
struct TmuxSession {
    std::string tmux = FindProgram("tmux");
    std::string socket;
    std::vector<std::string> env;

    explicit TmuxSession(const std::string& name)
        : socket(testing::TempDir() + "vpc-" + name + "-" + std::to_string(getpid())) {
        for (const std::string& entry : XEnvironment(""))
            if (!entry.starts_with("DISPLAY=")) env.push_back(entry);
    }
    ~TmuxSession() {
        if (tmux.empty()) return;
        Command({"kill-server"});
        std::remove(socket.c_str());
    }
    std::string Command(std::vector<std::string> args) const {
        args.insert(args.begin(), {tmux, "-S", socket, "-f", "/dev/null"});
        return Capture(args, env);
    }
    void Start(const std::string& program) const {
        Command({"start-server", ";", "set", "-g", "default-terminal", "tmux-256color", ";", "set",
                 "-g", "remain-on-exit", "on", ";", "new-session", "-d", "-x", "80", "-y", "25",
                 program});
    }
    std::string Screen() const { return Command({"capture-pane", "-p"}); }
    bool Ended() const { return Command({"display-message", "-p", "#{pane_dead}"}) == "1\n"; }
    std::string ExitStatus() const {
        return Command({"display-message", "-p", "#{pane_dead_status}"});
    }
    // Until the pane shows the text (or, with shown false, no longer shows
    // it), or its program has ended.
    bool WaitFor(const std::string& text, bool shown = true) const {
        const auto deadline = std::chrono::steady_clock::now() + Patience;
        while (std::chrono::steady_clock::now() < deadline) {
            if ((Screen().find(text) != std::string::npos) == shown) return true;
            if (Ended()) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }
};

// tmux 3.3a answers neither colour question: tmux-256color gets the 256
// colours, which tmux passes on as they are, brown as the cube's 130.
TEST(TerminalTmux, TheTextScreenGetsThe256ColoursTmuxPassesOn) {
    TmuxSession session("colours");
    if (session.tmux.empty()) GTEST_SKIP() << "skipped: tmux is not installed";
    session.Start(VPC_PROBE);

    // The probe's second row: two full blocks in each text colour, brown the seventh.
    const std::string brownBlocks = "\x1b[38;5;130m\u2588\u2588\x1b[38;5;248m";
    std::string rows;
    const auto deadline = std::chrono::steady_clock::now() + Patience;
    while (std::chrono::steady_clock::now() < deadline) {
        rows = session.Command({"capture-pane", "-p", "-e", "-S", "1", "-E", "1"});
        if (rows.find(brownBlocks) != std::string::npos) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_NE(rows.find(brownBlocks), std::string::npos) << rows;
}

// tmux sends Alt+X as Esc and x. During a picture that is a key like any
// other but the quit keys: Vortle goes back to its menu, where Esc would
// have ended it.
TEST(TerminalTmux, AltXDuringAVortlePictureReturnsToTheMenu) {
    TmuxSession session("altx");
    if (session.tmux.empty()) GTEST_SKIP() << "skipped: tmux is not installed";
    session.Start(std::string(BuildDiskDirectory()) + "/VORTLE.EXE");
    const std::string menu = "* CURRENT SETTINGS *";
    // A key Vortle's menu finds waiting when it starts to read is dropped:
    // a key is typed again while the screen shows no sign of it.
    auto typeUntil = [&](const char* key, const std::string& text, bool shown) {
        for (int attempt = 0; attempt < 10; ++attempt) {
            session.Command({"send-keys", key});
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
            while (std::chrono::steady_clock::now() < deadline) {
                if ((session.Screen().find(text) != std::string::npos) == shown) return true;
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        }
        return false;
    };
    ASSERT_TRUE(session.WaitFor(menu)) << session.Screen();
    ASSERT_TRUE(typeUntil("Enter", "AutoCycle", true)) << session.Screen();
    ASSERT_TRUE(typeUntil("g", menu, false)) << session.Screen();
    session.Command({"send-keys", "M-x"});
    EXPECT_TRUE(session.WaitFor(menu)) << session.Screen();
    EXPECT_FALSE(session.Ended()) << "Vortle ended with " << session.ExitStatus();
}

} // namespace
