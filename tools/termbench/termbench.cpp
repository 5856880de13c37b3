// What the terminal front end costs the terminal: bytes per frame from the
// composer and writer alone, and bytes per second from the real front end
// in a pseudo-terminal while a picture or the text screen keeps changing.
//
//   termbench            all figures
//   termbench --quick    one second per live run instead of three
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/display/terminal_compose.h"
#include "platform/display/terminal_output.h"
#include "platform/dos/random.h"
#include "platform/host/host.h"
#include "platform/machine/keyboard.h"
#include "platform/video/console.h"
#include "platform/video/graphics.h"

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// --- Workloads: programs on the virtual PC that never stop changing the screen.

double RunSeconds() {
    // MeasureLive sets this for its child. Started by hand without it, a workload runs 3 seconds;
    // a value that is no number reads as 0 and ends it at once.
    const char* v = std::getenv("TERMBENCH_SECONDS");
    return v ? std::atof(v) : 3.0;
}

// Lines of random colour and place, as fast as the machine lets them come.
void DrawLinesMain() {
    int16_t driver = 3, mode = 1;
    OpenGraphics(driver, mode);
    const auto start = Clock::now();
    const double seconds = RunSeconds();
    while (SecondsSince(start) < seconds) {
        // Clock and keyboard are looked at once per 50 lines, which keeps their cost small beside
        // the drawing.
        for (int i = 0; i < 50; ++i) {
            SetDrawColor(RandomBelow(15) + 1);
            const int16_t x = static_cast<int16_t>(RandomBelow(640));
            const int16_t y = static_cast<int16_t>(RandomBelow(350));
            DrawLine(x, y, static_cast<int16_t>(x + RandomBelow(41) - 20),
                     static_cast<int16_t>(y + RandomBelow(41) - 20));
        }
        if (KeyWaiting()) break;
    }
}

// Characters of random colour written at random places of the text screen.
void WriteTextMain() {
    const auto start = Clock::now();
    const double seconds = RunSeconds();
    while (SecondsSince(start) < seconds) {
        for (int i = 0; i < 20; ++i) {
            MoveCursor(RandomBelow(79) + 1, RandomBelow(25) + 1);
            SetTextColor(static_cast<uint8_t>(RandomBelow(16)));
            SetTextBackground(static_cast<uint8_t>(RandomBelow(8)));
            WriteChar(static_cast<char>('A' + RandomBelow(26)));
        }
        WaitMilliseconds(1);
        if (KeyWaiting()) break;
    }
}

// --- Bytes per frame, from the composer and writer alone.

struct Picture {
    // One byte per pixel, an index into the 16 palette entries, so values have to stay within 0 to
    // 15.
    uint8_t pixels[GraphicsHeight][GraphicsWidth] = {};
    uint8_t palette[16] = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};
};

// A fixed start makes the sequence the same on each run of the program. The state carries over
// from one case to the next, so changing the order or number of cases changes the pictures that
// later ones measure.
uint32_t seed = 1;
int Next(int n) {
    // Unsigned arithmetic wraps at 32 bits, as this generator needs. The upper half is used
    // because the low bits repeat after short periods. From seed 1 the upper half is 16838, so
    // Next(26) gives 16. n must be positive.
    seed = seed * 1103515245u + 12345u;
    return static_cast<int>((seed >> 16) % static_cast<uint32_t>(n));
}

void AddLines(Picture& p, int count) {
    for (int i = 0; i < count; ++i) {
        // Odd lines run down and even ones across. The limits keep them inside the picture without
        // clipping: the last x is at most 619 + 19 = 638 and the last y at most 329 + 19 = 348.
        const int x = Next(620), y = Next(330), c = Next(15) + 1, length = Next(20) + 1;
        for (int k = 0; k < length; ++k)
            p.pixels[y + (i & 1 ? k : 0)][x + (i & 1 ? 0 : k)] = c;
    }
}

// Sizes are in bytes. perFrame and composeMs are means over the frames after the first, and the
// time includes making the change as well as composing and writing.
struct FrameFigures {
    std::size_t first = 0;
    double perFrame = 0;
    double composeMs = 0;
};

// The first frame drawn whole, then frames after a change each.
template <typename Compose, typename Change>
FrameFigures MeasureFrames(ColourDepth depth, int columns, int rows, int frames, Compose compose,
                           Change change) {
    // One writer serves all frames of a measurement; with a new one per frame, each would be a
    // first frame and be drawn whole.
    TerminalWriter writer;
    writer.depth = depth;
    TerminalFrame frame;
    std::string out;
    auto send = [&] {
        ClearTerminalFrame(frame, columns, rows);
        compose(frame);
        // Emptied before each write, so out.size() is the size of this frame alone.
        out.clear();
        WriteFrameChanges(writer, frame, out);
    };
    // Sent before the clock starts, so the cost of the whole screen enters neither mean.
    send();
    FrameFigures f;
    f.first = out.size();
    std::size_t total = 0;
    const auto start = Clock::now();
    for (int i = 0; i < frames; ++i) {
        change();
        send();
        total += out.size();
    }
    // frames is the divisor here and below, so it must not be 0.
    f.composeMs = SecondsSince(start) * 1000 / frames;
    f.perFrame = static_cast<double>(total) / frames;
    return f;
}

FrameFigures GraphicsFrames(int columns, int rows, ColourDepth depth, int linesPerFrame) {
    // Kept on the heap, since the pixels alone take a byte for each point of the screen. Lines are
    // added and not wiped, so the picture grows denser from frame to frame.
    auto picture = std::make_unique<Picture>();
    AddLines(*picture, 400);
    return MeasureFrames(
        depth, columns, rows, 100,
        [&](TerminalFrame& frame) {
            ComposeGraphicsScreen(picture->pixels, picture->palette, depth, frame);
        },
        [&] { AddLines(*picture, linesPerFrame); });
}

// The screen description points at page, so a cell changed between frames shows up in the next
// compose without being set again.
FrameFigures TextFrames(ColourDepth depth, int cellsPerFrame) {
    uint8_t page[ScreenColumns * ScreenRows * 2];
    // A cell is two bytes, the character and then its colours; Next(128) leaves the top bit of the
    // colour byte clear.
    auto putRandomCell = [&page](int cell) {
        page[2 * cell] = static_cast<uint8_t>('A' + Next(26));
        page[2 * cell + 1] = static_cast<uint8_t>(Next(128));
    };
    for (int i = 0; i < ScreenColumns * ScreenRows; ++i)
        putRandomCell(i);
    TextScreen screen;
    screen.cells = page;
    screen.cursorShape = 0x2000;
    return MeasureFrames(
        depth, 80, 25, 200, [&](TerminalFrame& frame) { ComposeTextScreen(screen, depth, frame); },
        [&] {
            // The range 2000 is the 80 by 25 cells of the page. A cell can be drawn twice in one
            // frame, so cellsPerFrame is an upper limit on the cells changed.
            for (int k = 0; k < cellsPerFrame; ++k)
                putRandomCell(Next(2000));
        });
}

const char* DepthName(ColourDepth depth) {
    return depth == ColourDepth::TrueColour ? "24-bit" : "16 colours";
}

void ReportFrames() {
    std::printf("Bytes per frame (composer and writer alone)\n");
    std::printf("  %-44s %10s %12s %10s\n", "", "first", "per frame", "ms/frame");
    for (ColourDepth depth : {ColourDepth::Ansi16, ColourDepth::TrueColour}) {
        struct Case {
            int columns, rows, lines;
        };
        for (const Case c :
             {Case{80, 25, 20}, Case{80, 25, 500}, Case{200, 60, 20}, Case{200, 60, 500}}) {
            const FrameFigures f = GraphicsFrames(c.columns, c.rows, depth, c.lines);
            char what[64];
            std::snprintf(what, sizeof what, "graphics %dx%d, %s, %d lines/frame", c.columns,
                          c.rows, DepthName(depth), c.lines);
            std::printf("  %-44s %10zu %12.0f %10.2f\n", what, f.first, f.perFrame, f.composeMs);
        }
        for (int cells : {10, 200}) {
            const FrameFigures f = TextFrames(depth, cells);
            char what[64];
            std::snprintf(what, sizeof what, "text 80x25, %s, %d cells/frame", DepthName(depth),
                          cells);
            std::printf("  %-44s %10zu %12.0f %10.2f\n", what, f.first, f.perFrame, f.composeMs);
        }
    }
}

// --- Bytes per second from the real front end in a pseudo-terminal.

struct LiveRun {
    // One row of the live table. A null typed means the program starts changing the screen by
    // itself; speed is handed on in VPC_SPEED.
    const char* what;
    std::string program;
    const char* argument; // null for a program of the disk
    const char* typed;    // keys that start it changing the screen
    const char* speed;
    int columns, rows;
};

// Runs the program on a pseudo-terminal of the given size and returns the bytes per second it
// writes there, or -1 when the fork fails. The child passes through a warm-up that is not counted,
// then the measured span, then is ended and reaped.
double MeasureLive(const LiveRun& run, const char* colorTerm, double seconds) {
    winsize size{};
    size.ws_col = static_cast<unsigned short>(run.columns);
    size.ws_row = static_cast<unsigned short>(run.rows);
    int master = -1;
    const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
    if (pid < 0) return -1;
    if (pid == 0) {
        setenv("VPC_DISPLAY", "terminal", 1);
        setenv("TERM", "xterm-256color", 1);
        // Without the unset, a COLORTERM inherited from the developer's terminal would reach the
        // run meant for 16 colours.
        if (colorTerm)
            setenv("COLORTERM", colorTerm, 1);
        else
            unsetenv("COLORTERM");
        setenv("VPC_SPEED", run.speed, 1);
        // The last argument 0 keeps a VPC_DISK the caller has already set; the other settings are
        // overwritten.
        setenv("VPC_DISK", TERMBENCH_DISK, 0);
        char seconds_[32];
        // The extra second covers the half-second warm-up with time to spare: for 3 seconds
        // measured the workload runs 4, while the loop below needs about 3.5.
        std::snprintf(seconds_, sizeof seconds_, "%g", seconds + 1);
        setenv("TERMBENCH_SECONDS", seconds_, 1);
        unsetenv("VPC_MACHINE_FD");
        if (run.argument)
            execl(run.program.c_str(), run.program.c_str(), run.argument, (char*)nullptr);
        else
            execl(run.program.c_str(), run.program.c_str(), (char*)nullptr);
        _exit(127);
    }
    std::size_t bytes = 0;
    bool counting = false;
    Clock::time_point start = Clock::now(), started = start;
    char buffer[65536];
    for (;;) {
        if (!counting && SecondsSince(started) > 0.5) {
            // The first screen is drawn; from here on only the changes count.
            if (run.typed) [[maybe_unused]]
                ssize_t n = write(master, run.typed, std::strlen(run.typed));
            counting = true;
            bytes = 0;
            start = Clock::now();
        }
        if (counting && SecondsSince(start) >= seconds) break;
        // The wait is limited to 20 ms so that the warm-up and the end of the span are noticed
        // even while the program writes nothing.
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, 20) < 0) break;
        // Input is tested before a hang-up, so output still in the terminal is read and counted
        // before the loop ends.
        if (p.revents & POLLIN) {
            const ssize_t n = read(master, buffer, sizeof buffer);
            if (n <= 0) break;
            bytes += static_cast<std::size_t>(n);
        } else if (p.revents & (POLLHUP | POLLERR)) {
            break;
        }
    }
    // Taken before the shutdown below, and used in place of seconds because the loop can end early
    // when the program does.
    const double elapsed = SecondsSince(start);
    kill(pid, SIGTERM);
    // Drain so the program is not stuck writing while it ends.
    for (int i = 0; i < 50 && waitpid(pid, nullptr, WNOHANG) == 0; ++i) {
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, 20) > 0 && read(master, buffer, sizeof buffer) <= 0) break;
    }
    // Fails at once if the loop has already reaped the child, and otherwise waits for it.
    waitpid(pid, nullptr, 0);
    close(master);
    return static_cast<double>(bytes) / elapsed;
}

// Measures each run twice, without COLORTERM for 16 colours and with it for 24-bit. The synthetic
// workloads are this same program, started again through self with an argument that main
// recognises.
void ReportLive(const std::string& self, double seconds) {
    const std::string frostlin = std::string(TERMBENCH_DISK) + "/FROSTLIN.EXE";
    const LiveRun runs[] = {
        {"random lines, unthrottled, 100x30", self, "--draw-lines", nullptr, "max", 100, 30},
        {"random lines, unthrottled, 200x60", self, "--draw-lines", nullptr, "max", 200, 60},
        {"Frostlin growing, period speed, 100x30", frostlin, nullptr, " ", "1", 100, 30},
        {"random text cells, unthrottled, 80x25", self, "--write-text", nullptr, "max", 80, 25},
    };
    std::printf("\nBytes per second from the front end in a pseudo-terminal (%.0f s each)\n",
                seconds);
    std::printf("  %-44s %14s %14s\n", "", "16 colours", "24-bit");
    for (const LiveRun& run : runs) {
        // A program that is not there gets a line saying so and the table goes on. An empty self
        // from SelfPath is caught here too.
        if (access(run.program.c_str(), X_OK) != 0) {
            std::printf("  %-44s (no %s)\n", run.what, run.program.c_str());
            continue;
        }
        const double ansi = MeasureLive(run, nullptr, seconds);
        const double rgb = MeasureLive(run, "truecolor", seconds);
        std::printf("  %-44s %14.0f %14.0f\n", run.what, ansi, rgb);
    }
}

std::string SelfPath() {
    char path[4096];
    // readlink adds no terminating zero, so one byte is held back for the line below.
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return {};
    path[n] = 0;
    return path;
}

} // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    // These two modes are how MeasureLive starts this program as a workload. They have to be taken
    // before the check for unknown arguments, which would turn them away with exit code 2.
    if (mode == "--draw-lines") return RunOnMachine(argc, argv, DrawLinesMain);
    if (mode == "--write-text") return RunOnMachine(argc, argv, WriteTextMain);
    if (!mode.empty() && mode != "--quick") {
        std::fprintf(stderr, "usage: termbench [--quick]\n");
        return 2;
    }
    ReportFrames();
    ReportLive(SelfPath(), mode == "--quick" ? 1.0 : 3.0);
    return 0;
}
