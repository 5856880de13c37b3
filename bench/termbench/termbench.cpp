// What the terminal front end costs the terminal: bytes per frame from the
// composer and writer alone, and bytes per second from the real front end
// in a pseudo-terminal while a picture or the text screen keeps changing.
//
//   termbench            all figures
//   termbench --quick    one second per live run instead of three
//   termbench --keys     only how long a key takes to reach the program
//
// Every output kind: half blocks, quadrants, sextants, sixel and kitty, and
// libchafa's encoders beside ours for one full picture.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <chafa.h>
#include <dirent.h>

#include "platform/base/adapter_look.h"
#include "platform/display/terminal/inner/compose.h"
#include "platform/display/terminal/inner/output.h"
#include "platform/display/terminal/inner/pixels.h"
#include "platform/display/terminal/inner/symbols.h"
#include "platform/dos/random.h"
#include "platform/host/host.h"
#include "platform/machine/keyboard.h"
#include "platform/video/console.h"
#include "platform/video/graphics.h"
#include "testkit/testing.h"

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// --- Workloads: programs on the virtual PC that never stop changing the screen.

double RunSeconds() {
    // MeasureLive sets this variable in the child to its own measuring time plus one second.
    // Counting begins 0.8 s after the fork, so with 3 s the parent stops at about 3.8 s while the
    // child draws for 4 s, and the screen is still changing when the count ends.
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
        // The clock and the keyboard are looked at once per fifty lines, so the checks stay a
        // small part of the work.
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
            // The column stops at 79, so the bottom right corner, where a written character can
            // scroll a text screen, is left alone.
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
    // One byte per pixel, row first, holding an index into the palette. At 640x350 this is 224,000
    // bytes, which is why the users of this type put it on the heap.
    uint8_t pixels[GraphicsHeight][GraphicsWidth] = {};
    uint8_t palette[16];
    Picture() { std::copy(std::begin(StandardPalette), std::end(StandardPalette), palette); }
};

// One sequence feeds every picture and text page, so a run repeats exactly, but what one report
// draws depends on how many numbers were taken before it.
uint32_t seed = 1;
// Steps a linear congruential generator that wraps at 32 bits, and takes the upper half because
// the low bits of such a generator repeat quickly. The result lies in 0..n-1 and n must be above
// zero. From seed 1 the first step gives 1103527590, whose upper half is 16838, so Next(620)
// returns 98.
int Next(int n) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int>((seed >> 16) % static_cast<uint32_t>(n));
}

// Draws over what is already there and never clears, so a picture only gets fuller. Even lines run
// across, odd ones down.
void AddLines(Picture& p, int count) {
    for (int i = 0; i < count; ++i) {
        // The limits keep each line inside the picture without clipping: x is at most 619 and a
        // line at most 20 pixels, so it ends at 638 of 639, and downwards at 329 + 19 = 348 of
        // 349. Colours run from 1 to 15, so a line is never drawn in colour 0.
        const int x = Next(620), y = Next(330), c = Next(15) + 1, length = Next(20) + 1;
        for (int k = 0; k < length; ++k)
            p.pixels[y + (i & 1 ? k : 0)][x + (i & 1 ? 0 : k)] = c;
    }
}

// Bytes of the first, whole frame, then the average bytes and milliseconds of the frames after it.
// The milliseconds take in the change to the picture and the writing as well as the composing.
struct FrameFigures {
    std::size_t first = 0;
    double perFrame = 0;
    double composeMs = 0;
};

// The first frame drawn whole, then frames after a change each.
template <typename Compose, typename Change>
FrameFigures MeasureFrames(ColourDepth depth, int frames, Compose compose, Change change) {
    // Writer and frame outlive the single frame: the writer carries what it needs to send only the
    // differences next time. A new writer per frame would measure whole screens.
    TerminalWriter writer;
    writer.depth = depth;
    TerminalFrame frame;
    std::string out;
    auto send = [&] {
        compose(frame); // sizes the frame too
        // Emptied for each frame, so the size of the string is that frame's bytes alone.
        out.clear();
        WriteFrameChanges(writer, frame, out);
    };
    // The whole first frame is sent before the clock starts and is kept out of the average.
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
    // The frame count is a divisor here and below, so it must not be zero.
    f.composeMs = SecondsSince(start) * 1000 / frames;
    f.perFrame = static_cast<double>(total) / frames;
    return f;
}

// Pixel kinds and symbol kinds take separate paths with the same shape: a first full output, then
// a timed loop of adding lines and writing the difference. The pixel path makes no use of the
// depth.
FrameFigures GraphicsFrames(int columns, int rows, ColourDepth depth, PictureKind kind,
                            int linesPerFrame) {
    // The starting picture already has 400 lines, so the first frame has something to encode.
    auto picture = std::make_unique<Picture>();
    AddLines(*picture, 400);
    if (IsPixelKind(kind)) {
        // Pixels: cells of 10x20, the writer of changes alone.
        const PixelLayout layout = PixelLayoutFor(kind, columns, rows, 10, 20);
        // Carries the state from one call to the next; it has to be the same object through the
        // whole loop for the later outputs to be changes only.
        PixelScreen screen;
        std::string out;
        WritePixelChanges(screen, kind, picture->pixels, picture->palette, layout, out);
        FrameFigures f;
        f.first = out.size();
        std::size_t total = 0;
        const int frames = 50;
        const auto start = Clock::now();
        for (int i = 0; i < frames; ++i) {
            // The new lines are drawn inside the timed loop, so their small cost is part of
            // ms/frame, as it is for the symbol kinds.
            AddLines(*picture, linesPerFrame);
            out.clear();
            WritePixelChanges(screen, kind, picture->pixels, picture->palette, layout, out);
            total += out.size();
        }
        f.composeMs = SecondsSince(start) * 1000 / frames;
        f.perFrame = static_cast<double>(total) / frames;
        return f;
    }
    return MeasureFrames(
        depth, 100,
        [&](TerminalFrame& frame) {
            PrepareTerminalFrame(frame, columns, rows, true, kind);
            ComposeSymbolScreen(picture->pixels, picture->palette, depth, kind, frame);
        },
        [&] { AddLines(*picture, linesPerFrame); });
}

// Follows the layout of PC text memory: two bytes a cell, the character first and its attribute
// after it.
FrameFigures TextFrames(ColourDepth depth, int cellsPerFrame) {
    uint8_t page[ScreenColumns * ScreenRows * 2];
    auto putRandomCell = [&page](int cell) {
        page[2 * cell] = static_cast<uint8_t>('A' + Next(26));
        // Values up to 127 leave the top bit of the attribute clear, which on PC adapters usually
        // means blinking. The other bits give any of 16 text colours on any of 8 backgrounds.
        page[2 * cell + 1] = static_cast<uint8_t>(Next(128));
    };
    // The page starts uninitialised, so every cell must be filled before the first frame is
    // composed from it.
    for (int i = 0; i < ScreenColumns * ScreenRows; ++i)
        putRandomCell(i);
    TextScreen screen;
    // The screen refers to the page itself, so cells changed later show up in the next frame
    // without being handed over again.
    screen.cells = page;
    screen.cursorShape = 0x2000;
    return MeasureFrames(
        depth, 200,
        [&](TerminalFrame& frame) {
            PrepareTerminalFrame(frame, 80, 25, false, PictureKind::Quadrants);
            ComposeTextScreen(screen, depth, frame);
        },
        [&] {
            // The same cell can come up twice, or get the contents it had, so cellsPerFrame is the
            // most that changes in a frame, not an exact count.
            for (int k = 0; k < cellsPerFrame; ++k)
                putRandomCell(Next(2000));
        });
}

const char* DepthName(ColourDepth depth) {
    return depth == ColourDepth::TrueColour ? "24-bit"
           : depth == ColourDepth::Ansi256  ? "256 colours"
                                            : "16 colours";
}

// The order counts: each kind draws its pictures from the shared random sequence, so moving an
// entry changes the pictures behind the figures of the others.
constexpr PictureKind allKinds[] = {PictureKind::HalfBlocks, PictureKind::Quadrants,
                                    PictureKind::Sextants, PictureKind::Sixel, PictureKind::Kitty};

void ReportFrames() {
    std::printf("Bytes per frame (composer and writer alone; pixels in cells of 10x20)\n");
    std::printf("  %-52s %10s %12s %10s\n", "", "first", "per frame", "ms/frame");
    // The pictures come from one random sequence: 256 colours go last, so
    // the other depths' figures compare from one version to the next.
    for (ColourDepth depth : {ColourDepth::Ansi16, ColourDepth::TrueColour, ColourDepth::Ansi256}) {
        struct Case {
            int columns, rows, lines;
        };
        for (PictureKind kind : allKinds) {
            const bool pixels = IsPixelKind(kind);
            // Skipped before anything is drawn, so the kinds passed over take no random numbers.
            if (pixels && depth != ColourDepth::TrueColour) continue; // pixels know no depth
            // Few and many changed lines at two ordinary sizes, then a terminal with far more
            // cells than the picture has pixels: 4000x2000 against 640x350.
            for (const Case c : {Case{80, 25, 20}, Case{80, 25, 500}, Case{200, 60, 20},
                                 Case{200, 60, 500}, Case{4000, 2000, 20}}) {
                const FrameFigures f = GraphicsFrames(c.columns, c.rows, depth, kind, c.lines);
                char what[80];
                std::snprintf(what, sizeof what, "%s %dx%d, %s, %d lines/frame",
                              PictureKindName(kind), c.columns, c.rows,
                              pixels ? "pixels" : DepthName(depth), c.lines);
                std::printf("  %-52s %10zu %12.0f %10.2f\n", what, f.first, f.perFrame,
                            f.composeMs);
            }
        }
        for (int cells : {10, 200}) {
            const FrameFigures f = TextFrames(depth, cells);
            char what[80];
            std::snprintf(what, sizeof what, "text 80x25, %s, %d cells/frame", DepthName(depth),
                          cells);
            std::printf("  %-52s %10zu %12.0f %10.2f\n", what, f.first, f.perFrame, f.composeMs);
        }
    }
}

// --- One full picture: our encoders against libchafa's.

template <typename Encode> double MillisecondsEach(int times, Encode encode) {
    // Averages over all passes, so times must be above zero. What the last pass leaves in captured
    // variables, such as the output string, is what the caller then reports.
    const auto start = Clock::now();
    for (int i = 0; i < times; ++i)
        encode();
    return SecondsSince(start) * 1000 / times;
}

void ReportFullPicture() {
    auto picture = std::make_unique<Picture>();
    AddLines(*picture, 2000);
    std::printf("\nOne full 640x350 picture, encoded (80x25 cells of 10x20)\n");
    std::printf("  %-52s %10s %12s\n", "", "bytes", "ms");
    for (PictureKind kind : allKinds) {
        std::string out;
        double ms;
        if (IsPixelKind(kind)) {
            const PixelLayout layout = PixelLayoutFor(kind, 80, 25, 10, 20);
            ms = MillisecondsEach(50, [&] {
                // A new screen state in each pass makes the call encode the whole picture. With
                // one kept between passes, every pass after the first would find nothing changed.
                PixelScreen screen;
                out.clear();
                WritePixelChanges(screen, kind, picture->pixels, picture->palette, layout, out);
            });
        } else {
            ms = MillisecondsEach(50, [&] {
                // Frame and writer are new in each pass for the same reason, so the time includes
                // preparing the frame as well as composing and writing it.
                TerminalFrame frame;
                PrepareTerminalFrame(frame, 80, 25, true, kind);
                ComposeSymbolScreen(picture->pixels, picture->palette, ColourDepth::TrueColour,
                                    kind, frame);
                TerminalWriter writer;
                writer.depth = ColourDepth::TrueColour;
                out.clear();
                WriteFrameChanges(writer, frame, out);
            });
        }
        char what[80];
        std::snprintf(what, sizeof what, "ours: %s", PictureKindName(kind));
        std::printf("  %-52s %10zu %12.2f\n", what, out.size(), ms);
        std::printf("ENCODE kind=%s bytes=%zu ms=%.3f\n", PictureKindName(kind), out.size(), ms);
    }
    // libchafa given the same picture in RGB at 640x350, scaling it itself.
    std::vector<uint8_t> rgb(GraphicsWidth * GraphicsHeight * 3);
    for (int y = 0; y < GraphicsHeight; ++y)
        for (int x = 0; x < GraphicsWidth; ++x) {
            // Two steps of lookup: the pixel gives a palette entry, and that entry gives a colour
            // packed as 0xRRGGBB. The shifts below split it, so 0xAA5500 becomes the bytes AA, 55,
            // 00.
            const uint32_t c = HardwareColourRgb(picture->palette[picture->pixels[y][x]]);
            // Rows are packed without padding, three bytes a pixel: x = 2, y = 1 starts at (640 +
            // 2) * 3 = 1926. The row stride given to libchafa below relies on this.
            uint8_t* p = &rgb[(y * GraphicsWidth + x) * 3];
            p[0] = static_cast<uint8_t>(c >> 16);
            p[1] = static_cast<uint8_t>(c >> 8);
            p[2] = static_cast<uint8_t>(c);
        }
    // The default database is shared by the whole library and not owned here, so it is not
    // released at the end as the two descriptions are.
    ChafaTermDb* db = chafa_term_db_get_default();
    // A terminal description with sixel and kitty sequences.
    const char* kittyEnv[] = {"TERM=xterm-kitty", nullptr};
    // Each environment list must end in a null pointer, as libchafa walks it like the process's
    // own environment.
    const char* mltermEnv[] = {"TERM=mlterm", nullptr};
    ChafaTermInfo* info = chafa_term_db_detect(db, const_cast<gchar**>(kittyEnv));
    ChafaTermInfo* sixels = chafa_term_db_detect(db, const_cast<gchar**>(mltermEnv));
    // Adds to the first description the sequences it lacks, taken from the second, so one
    // description can serve every case below.
    chafa_term_info_supplement(info, sixels);
    struct ChafaCase {
        const char* name;
        ChafaPixelMode mode;
        ChafaSymbolTags tags;
    };
    // The tags choose which characters libchafa may use and matter only in symbol mode; the two
    // pixel modes have none.
    const ChafaCase chafaCases[] = {
        {"halfblocks", CHAFA_PIXEL_MODE_SYMBOLS,
         static_cast<ChafaSymbolTags>(CHAFA_SYMBOL_TAG_HALF | CHAFA_SYMBOL_TAG_SPACE)},
        {"quadrants", CHAFA_PIXEL_MODE_SYMBOLS,
         static_cast<ChafaSymbolTags>(CHAFA_SYMBOL_TAG_QUAD | CHAFA_SYMBOL_TAG_HALF |
                                      CHAFA_SYMBOL_TAG_SPACE | CHAFA_SYMBOL_TAG_SOLID)},
        {"sextants", CHAFA_PIXEL_MODE_SYMBOLS,
         static_cast<ChafaSymbolTags>(CHAFA_SYMBOL_TAG_SEXTANT | CHAFA_SYMBOL_TAG_HALF |
                                      CHAFA_SYMBOL_TAG_SPACE | CHAFA_SYMBOL_TAG_SOLID)},
        {"sixel", CHAFA_PIXEL_MODE_SIXELS, CHAFA_SYMBOL_TAG_NONE},
        {"kitty", CHAFA_PIXEL_MODE_KITTY, CHAFA_SYMBOL_TAG_NONE},
    };
    for (const ChafaCase& c : chafaCases) {
        ChafaCanvasConfig* config = chafa_canvas_config_new();
        chafa_canvas_config_set_pixel_mode(config, c.mode);
        chafa_canvas_config_set_canvas_mode(config, CHAFA_CANVAS_MODE_TRUECOLOR);
        chafa_canvas_config_set_dither_mode(config, CHAFA_DITHER_MODE_NONE);
        chafa_canvas_config_set_cell_geometry(config, 10, 20);
        // 64 cells of 10 pixels by 24 cells of 20 make 640x480, the 4:3 shape.
        chafa_canvas_config_set_geometry(config, 64, 24);
        ChafaSymbolMap* symbols = nullptr;
        if (c.mode == CHAFA_PIXEL_MODE_SYMBOLS) {
            symbols = chafa_symbol_map_new();
            chafa_symbol_map_add_by_tags(symbols, c.tags);
            chafa_canvas_config_set_symbol_map(config, symbols);
            // Symbols use all 25 rows: 67x25 cells are 670x500 pixels, the whole number of columns
            // nearest to 4:3 at that height.
            chafa_canvas_config_set_geometry(config, 67, 25);
        }
        std::size_t bytes = 0;
        const double ms = MillisecondsEach(20, [&] {
            // A canvas is made for each pass, so the time covers scaling, encoding and printing
            // from nothing. The configuration and the symbol map are made once, outside the
            // timing.
            ChafaCanvas* canvas = chafa_canvas_new(config);
            chafa_canvas_draw_all_pixels(canvas, CHAFA_PIXEL_RGB8, rgb.data(), GraphicsWidth,
                                         GraphicsHeight, GraphicsWidth * 3);
            GString* text = chafa_canvas_print(canvas, info);
            // The length is taken before the string is freed, since the call below releases both
            // the text and its header.
            bytes = text->len;
            g_string_free(text, TRUE);
            chafa_canvas_unref(canvas);
        });
        char what[80];
        std::snprintf(what, sizeof what, "libchafa: %s", c.name);
        std::printf("  %-52s %10zu %12.2f\n", what, bytes, ms);
        std::printf("ENCODE kind=chafa-%s bytes=%zu ms=%.3f\n", c.name, bytes, ms);
        if (symbols) chafa_symbol_map_unref(symbols);
        chafa_canvas_config_unref(config);
    }
    chafa_term_info_unref(sixels);
    chafa_term_info_unref(info);
}

// --- Bytes per second from the real front end in a pseudo-terminal.

struct LiveRun {
    const char* what;
    // Handed to execl, which does not search PATH, so this is a path to the file and not a bare
    // name.
    std::string program;
    const char* argument; // null for a program of the disk
    const char* typed;    // keys that start it changing the screen
    const char* speed;
    int columns, rows;
    const char* graphics; // VPC_TERMINAL_GRAPHICS
};

struct LiveFigures {
    // Stays at -1 when no child could be started.
    double bytesPerSecond = -1;
    double framesPerSecond = 0;
    double frontEndCpu = 0; // share of one processor taken by the front end thread
    long peakKb = 0;        // the program's peak resident memory
};

// Reads the kernel's high-water mark of resident memory. The process must not have been reaped
// yet, because its /proc directory goes with it; an unreadable file or a missing entry gives 0.
long PeakResidentKb(pid_t pid) {
    long kb = 0;
    if (FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/status").c_str(), "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, f))
            if (std::sscanf(line, "VmHWM: %ld", &kb) == 1) break;
        std::fclose(f);
    }
    return kb;
}

// The front end thread's processor time so far, in seconds.
double FrontEndSeconds(pid_t pid) {
    const std::string dir = "/proc/" + std::to_string(pid) + "/task";
    DIR* tasks = opendir(dir.c_str());
    // No such process, or no thread of the right name, gives 0 and not an error.
    if (!tasks) return 0;
    double seconds = 0;
    while (dirent* e = readdir(tasks)) {
        if (e->d_name[0] == '.') continue;
        const std::string task = dir + "/" + e->d_name;
        char name[64] = {};
        if (FILE* f = std::fopen((task + "/comm").c_str(), "r")) {
            if (!std::fgets(name, sizeof name, f)) name[0] = 0;
            std::fclose(f);
        }
        // Only the first 12 characters are compared, because the line read from comm still has its
        // newline.
        if (std::strncmp(name, "vpc-terminal", 12) != 0) continue;
        if (FILE* f = std::fopen((task + "/stat").c_str(), "r")) {
            char line[1024] = {};
            if (std::fgets(line, sizeof line, f)) {
                // The thread's name stands in parentheses and may itself hold spaces or
                // parentheses, so fields are counted from the last closing one. Two characters
                // further on is the state, field 3.
                const char* after = std::strrchr(line, ')');
                unsigned long user = 0, system = 0;
                // Eleven fields, 3 to 13, are read and dropped, leaving 14 and 15, the user and
                // system time in clock ticks. At 100 ticks a second, 30 + 20 ticks make 0.5 s.
                if (after &&
                    std::sscanf(after + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu",
                                &user, &system) == 2)
                    seconds = static_cast<double>(user + system) / sysconf(_SC_CLK_TCK);
            }
            std::fclose(f);
        }
    }
    closedir(tasks);
    return seconds;
}

// Runs one program in a pseudo-terminal and plays the terminal that reads it: 0.8 s to let the
// first screen pass, the starting keys, then a count of bytes and bursts for the given time. The
// child's figures are read from /proc before it is told to end, and it is drained and reaped
// before returning.
LiveFigures MeasureLive(const LiveRun& run, const char* colorTerm, double seconds) {
    winsize size{};
    size.ws_col = static_cast<unsigned short>(run.columns);
    size.ws_row = static_cast<unsigned short>(run.rows);
    // The pixel size tells the program that a cell is 10x20. These fields hold 16 bits, so the
    // product is capped; 4000 columns give 40000 and still fit.
    size.ws_xpixel = static_cast<unsigned short>(std::min(65535, run.columns * 10));
    size.ws_ypixel = static_cast<unsigned short>(std::min(65535, run.rows * 20));
    int master = -1;
    LiveFigures figures;
    // The child gets the terminal side as its input, output and controlling terminal; the parent
    // keeps the master side.
    const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
    if (pid < 0) return figures;
    if (pid == 0) {
        setenv("VPC_DISPLAY", "terminal", 1);
        setenv("TERM", "xterm-256color", 1);
        // Without a value the variable is removed, so one inherited from the user's terminal
        // cannot change the colour depth.
        if (colorTerm)
            setenv("COLORTERM", colorTerm, 1);
        else
            unsetenv("COLORTERM");
        setenv("VPC_SPEED", run.speed, 1);
        setenv("VPC_DISK", BuildDiskDirectory(), 0);
        setenv("VPC_TERMINAL_GRAPHICS", run.graphics, 1);
        // The benchmark may itself be run inside tmux; the child's terminal is the pseudo-terminal
        // made here.
        unsetenv("TMUX");
        char seconds_[32];
        std::snprintf(seconds_, sizeof seconds_, "%g", seconds + 1);
        setenv("TERMBENCH_SECONDS", seconds_, 1);
        unsetenv("VPC_MACHINE_FD");
        if (run.argument)
            execl(run.program.c_str(), run.program.c_str(), run.argument, (char*)nullptr);
        else
            execl(run.program.c_str(), run.program.c_str(), (char*)nullptr);
        // Reached only if the program could not be started. _exit leaves without flushing the
        // output buffers copied from the parent, which would print its pending lines twice.
        _exit(127);
    }
    std::size_t bytes = 0;
    int frames = 0;
    bool counting = false;
    double cpuAtStart = 0;
    // started stays at the launch and times the warm-up; start is set again when counting begins,
    // so the rates cover the counted part alone.
    Clock::time_point start = Clock::now(), started = start, lastBytes = start;
    char buffer[65536];
    for (;;) {
        if (!counting && SecondsSince(started) > 0.8) {
            // The first screen is drawn; from here on only the changes count.
            if (run.typed) [[maybe_unused]]
                ssize_t n = write(master, run.typed, std::strlen(run.typed));
            counting = true;
            // Drops what the first screen cost; the processor time spent on it is taken off
            // through cpuAtStart.
            bytes = 0;
            frames = 0;
            start = Clock::now();
            cpuAtStart = FrontEndSeconds(pid);
        }
        if (counting && SecondsSince(start) >= seconds) break;
        pollfd p{master, POLLIN, 0};
        // The wait is at most 5 ms, so the time limits above are checked even while the program
        // writes nothing.
        if (poll(&p, 1, 5) < 0) break;
        if (p.revents & POLLIN) {
            const ssize_t n = read(master, buffer, sizeof buffer);
            // On Linux a read from the master side fails once the program has gone and nothing
            // holds the terminal side open, so this ends the loop too.
            if (n <= 0) break;
            // Frames come at least 16 ms apart: bytes after a pause start one.
            if (std::chrono::duration<double>(Clock::now() - lastBytes).count() > 0.012) ++frames;
            // Updated on every read, so a frame that arrives in several pieces counts once: pieces
            // at 20, 23 and 40 ms are two frames, as the gaps are 3 and 17 ms.
            lastBytes = Clock::now();
            bytes += static_cast<std::size_t>(n);
        } else if (p.revents & (POLLHUP | POLLERR)) {
            // Tested after the readable case, so output still waiting when the program hangs up is
            // counted first.
            break;
        }
    }
    const double elapsed = SecondsSince(start);
    // A share of one processor: 0.6 s of thread time in 3 s is 0.2.
    figures.frontEndCpu = (FrontEndSeconds(pid) - cpuAtStart) / elapsed;
    figures.peakKb = PeakResidentKb(pid);
    kill(pid, SIGTERM);
    // Drain so the program is not stuck writing while it ends.
    for (int i = 0; i < 50 && waitpid(pid, nullptr, WNOHANG) == 0; ++i) {
        // Fifty waits of 20 ms give the program about a second to end while its output is still
        // taken.
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, 20) > 0 && read(master, buffer, sizeof buffer) <= 0) break;
    }
    // Collects a child that outlasted the loop. If the loop has already reaped it, this call fails
    // at once and does no harm.
    waitpid(pid, nullptr, 0);
    close(master);
    figures.bytesPerSecond = static_cast<double>(bytes) / elapsed;
    figures.framesPerSecond = frames / elapsed;
    return figures;
}

// Makes 23 runs: the text run, five kinds at two speeds and two sizes, and two on a huge terminal.
// At 3 s each, with the 0.8 s warm-up, that is about a minute and a half. The text run starts this
// very program again with another argument.
void ReportLive(const std::string& self, double seconds) {
    const std::string frostlin = std::string(BuildDiskDirectory()) + "/FROSTLIN.EXE";
    std::vector<LiveRun> runs = {
        {"random text cells, unthrottled", self, "--write-text", nullptr, "max", 80, 25,
         "quadrants"},
    };
    for (const char* graphics : {"halfblocks", "quadrants", "sextants", "sixel", "kitty"})
        for (const char* speed : {"max", "1"})
            for (const int columns : {80, 200})
                runs.push_back({speed[0] == 'm' ? "Frostlin growing, unthrottled"
                                                : "Frostlin growing, default pace",
                                frostlin, nullptr, " ", speed, columns, columns == 80 ? 25 : 60,
                                graphics});
    // A huge terminal costs what a picture with all its detail costs.
    for (const char* graphics : {"halfblocks", "sixel"})
        runs.push_back(
            {"Frostlin growing, unthrottled", frostlin, nullptr, " ", "max", 4000, 2000, graphics});
    std::printf(
        "\nThe front end in a pseudo-terminal (%.0f s each; 24-bit colour; cells of 10x20)\n",
        seconds);
    std::printf("  %-32s %-10s %9s %9s %8s %9s %6s %7s\n", "", "kind", "size", "bytes/s",
                "frames/s", "bytes/frm", "cpu %", "peak MB");
    for (const LiveRun& run : runs) {
        // A program missing from the disk directory costs its own row only; the other runs go on.
        if (access(run.program.c_str(), X_OK) != 0) {
            std::printf("  %-44s (no %s)\n", run.what, run.program.c_str());
            continue;
        }
        const LiveFigures f = MeasureLive(run, "truecolor", seconds);
        char size[16];
        std::snprintf(size, sizeof size, "%dx%d", run.columns, run.rows);
        // A run in which no frame was seen reports 0 per frame and avoids the division.
        const double perFrame = f.framesPerSecond > 0 ? f.bytesPerSecond / f.framesPerSecond : 0;
        std::printf("  %-32s %-10s %9s %9.0f %8.1f %9.0f %6.1f %7.1f\n", run.what, run.graphics,
                    size, f.bytesPerSecond, f.framesPerSecond, perFrame, 100 * f.frontEndCpu,
                    f.peakKb / 1024.0);
        // The same figures again as key=value pairs. The time per frame is the share of a
        // processor over the frame rate: 0.12 at 60 frames a second is 1000 * 0.12 / 60 = 2 ms.
        std::printf("LIVE what=\"%s\" kind=%s size=%s speed=%s bytes_per_second=%.0f "
                    "frames_per_second=%.1f bytes_per_frame=%.0f frontend_cpu_percent=%.1f "
                    "cpu_ms_per_frame=%.2f peak_mb=%.1f\n",
                    run.what, run.graphics, size, run.speed, f.bytesPerSecond, f.framesPerSecond,
                    perFrame, 100 * f.frontEndCpu,
                    f.framesPerSecond > 0 ? 1000 * f.frontEndCpu / f.framesPerSecond : 0.0,
                    f.peakKb / 1024.0);
    }
}

// --- How long a key takes from the terminal to the program.

// Reads keys and tells each one's word on the pipe named by
// TERMBENCH_KEY_PIPE, until q.
void ShowKeysMain() {
    const char* path = std::getenv("TERMBENCH_KEY_PIPE");
    // Opening a pipe for writing waits until someone has it open for reading. MeasureKeys opens
    // its end before it starts this program, so there is no wait. Without the variable, keys are
    // read but not reported.
    const int pipe = path ? open(path, O_WRONLY) : -1;
    for (;;) {
        const uint16_t word = ReadKeyWord();
        if (pipe >= 0) [[maybe_unused]]
            ssize_t n = write(pipe, &word, sizeof word);
        // The low byte is the character. The word has already been sent, so the q that ends the
        // program is reported as well.
        if ((word & 0xFF) == 'q') break;
    }
    if (pipe >= 0) close(pipe);
}

struct KeyPath {
    const char* what;
    // tmux with escape-time 0 between, its pane the program's terminal: it
    // neither answers the keyboard question nor passes it on.
    bool throughTmux;
    bool keyboardAnswer;  // the terminal answers the keyboard question as kitty does
    const char* escBytes; // what the terminal sends for Esc
};

struct KeyLatency {
    // Esc is kept apart because its plain byte also begins every escape sequence, so a receiver
    // may have to wait to tell the two apart. Only keys that arrived with the expected word are
    // entered.
    std::vector<double> other, esc; // milliseconds, one a run
};

// The terminal's side: answers the questions it is asked, keeps the output
// drained, and waits for a key word on the pipe.
struct FakeTerminal {
    int master = -1, pipe = -1;
    bool keyboardAnswer = false;
    // The end of the output read so far, kept so that a question split between two reads is still
    // found.
    std::string seen;

    void Answer() {
        char buffer[65536];
        for (;;) {
            // Does not wait: it takes what is there and returns, so the caller's timing is not
            // held up.
            pollfd p{master, POLLIN, 0};
            if (poll(&p, 1, 0) <= 0 || !(p.revents & POLLIN)) return;
            const ssize_t n = read(master, buffer, sizeof buffer);
            if (n <= 0) return;
            seen.append(buffer, static_cast<std::size_t>(n));
            for (std::size_t at; (at = seen.find("\x1b[?u")) != std::string::npos;) {
                // The question asks for the current keyboard protocol flags, and the reply says 0.
                // A terminal without the protocol stays silent, but the question is still removed
                // so it is not found again.
                if (keyboardAnswer) Type("\x1b[?0u");
                seen.erase(0, at + 4);
            }
            for (std::size_t at; (at = seen.find("\x1b[c")) != std::string::npos;) {
                // The reply to the device attributes question, which terminals of both sorts give.
                // It is looked for second, because removing the keyboard question also drops
                // everything before it, while a question that follows it stays.
                Type("\x1b[?62;c");
                seen.erase(0, at + 3);
            }
            // The longest question has 4 bytes, so at most 3 can be left over from a split one; 8
            // are kept.
            if (seen.size() > 8) seen.erase(0, seen.size() - 8);
        }
    }
    void Type(const char* bytes) const {
        [[maybe_unused]] ssize_t n = write(master, bytes, std::strlen(bytes));
    }
    // Milliseconds until a key word comes, or -1 after timeoutMs.
    double WaitForKey(Clock::time_point since, int timeoutMs, uint16_t* word = nullptr) {
        for (;;) {
            // Measured from the caller's moment, normally just before the key was typed, so
            // writing the key is part of the time.
            const double ms = 1000 * SecondsSince(since);
            if (ms > timeoutMs) return -1;
            pollfd p[2] = {{pipe, POLLIN, 0}, {master, POLLIN, 0}};
            // Returns as soon as either side has something, so 5 ms limits how late the timeout is
            // noticed, not how finely a key is timed.
            poll(p, 2, 5);
            // The program's output must be taken and its questions answered while waiting;
            // otherwise it could stall on a full terminal and the key would never come.
            if (p[1].revents & POLLIN) Answer();
            if (p[0].revents & POLLIN) {
                uint16_t got = 0;
                // Only a whole two-byte word counts; anything else goes round again until the time
                // is up.
                if (read(pipe, &got, sizeof got) == sizeof got) {
                    if (word) *word = got;
                    return 1000 * SecondsSince(since);
                }
            }
        }
    }
};

// Starts this program with --show-keys behind a fake terminal, types until a key gets through,
// then times an x and an Esc in each run. The key goes in through the terminal and comes back as a
// word on a named pipe. If the pipe or the child cannot be made, or no key gets through, the lists
// come back empty.
KeyLatency MeasureKeys(const std::string& self, const KeyPath& path, int runs) {
    KeyLatency latency;
    const std::string pipePath = "/tmp/termbench_keys_" + std::to_string(getpid());
    const std::string socket = "termbench" + std::to_string(getpid());
    const std::string config = pipePath + ".conf";
    // A pipe left under this name would make mkfifo fail.
    unlink(pipePath.c_str());
    if (mkfifo(pipePath.c_str(), 0600) != 0) return latency;
    if (FILE* f = std::fopen(config.c_str(), "w")) {
        // Escape-time 0 stops tmux from holding back an Esc to see what follows, and without the
        // status line the pane has all 25 rows.
        std::fputs("set -g escape-time 0\nset -g status off\n", f);
        std::fclose(f);
    }
    FakeTerminal terminal;
    terminal.keyboardAnswer = path.keyboardAnswer;
    // Opened for both directions, so on Linux the open does not wait for a writer and the pipe
    // does not report a hang-up when the program closes its end. Reads do not block.
    terminal.pipe = open(pipePath.c_str(), O_RDWR | O_NONBLOCK);
    winsize size{};
    size.ws_col = 80;
    size.ws_row = 25;
    const pid_t pid = forkpty(&terminal.master, nullptr, nullptr, &size);
    if (pid == 0) {
        setenv("VPC_DISPLAY", "terminal", 1);
        setenv("TERM", "xterm-256color", 1);
        setenv("COLORTERM", "truecolor", 1);
        setenv("VPC_TERMINAL_GRAPHICS", "halfblocks", 1);
        setenv("TERMBENCH_KEY_PIPE", pipePath.c_str(), 1);
        unsetenv("TMUX");
        unsetenv("VPC_MACHINE_FD");
        if (path.throughTmux) {
            // tmux passes this to a shell, so the quotes keep a path with spaces in one piece.
            const std::string command = "'" + self + "' --show-keys";
            // A socket name of its own gives a separate tmux server, which takes this environment
            // and configuration and leaves the user's sessions alone.
            execlp("tmux", "tmux", "-L", socket.c_str(), "-f", config.c_str(), "new-session",
                   command.c_str(), (char*)nullptr);
        } else {
            execl(self.c_str(), self.c_str(), "--show-keys", (char*)nullptr);
        }
        _exit(127);
    }
    if (pid > 0) {
        // Ready once a key gets through.
        bool ready = false;
        // Up to fifty tries of 200 ms, about ten seconds for the program to start.
        for (int i = 0; i < 50 && !ready; ++i) {
            terminal.Type("x");
            ready = terminal.WaitForKey(Clock::now(), 200) >= 0;
        }
        for (int i = 0; ready && i < runs; ++i) {
            for (const bool esc : {false, true}) {
                // Apart from the last key by more than any wait.
                terminal.WaitForKey(Clock::now(), 150);
                const auto start = Clock::now();
                terminal.Type(esc ? path.escBytes : "x");
                uint16_t word = 0;
                const double ms = terminal.WaitForKey(start, 1000, &word);
                // Each word is the scan code above the character: 0x01 and 0x1B for Esc, 0x2D and
                // 0x78 for x. A late or different key is left out, so a list can be shorter than
                // runs.
                if (ms >= 0 && word == (esc ? 0x011B : 0x2D78))
                    (esc ? latency.esc : latency.other).push_back(ms);
            }
        }
        // The letter that makes ShowKeysMain leave its loop.
        terminal.Type("q");
        for (int i = 0; i < 100 && waitpid(pid, nullptr, WNOHANG) == 0; ++i)
            terminal.WaitForKey(Clock::now(), 20);
        // Zero means the child is still running. One already reaped gives -1, so no signal is sent
        // to a process number that may belong to another program by now.
        if (waitpid(pid, nullptr, WNOHANG) == 0) kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        close(terminal.master);
    }
    if (path.throughTmux) {
        // The child was only the tmux client; its server is a process of its own and has to be
        // ended by name.
        const std::string kill = "tmux -L " + socket + " kill-server 2>/dev/null";
        [[maybe_unused]] int ignored = std::system(kill.c_str());
    }
    close(terminal.pipe);
    unlink(pipePath.c_str());
    unlink(config.c_str());
    return latency;
}

// Sorts its own copy, so the caller's order stays. With an even count it takes the upper of the
// middle two: 1, 2, 3, 4 gives 3. An empty list gives -1, as in Best.
double Median(std::vector<double> v) {
    if (v.empty()) return -1;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double Best(const std::vector<double>& v) {
    return v.empty() ? -1 : *std::min_element(v.begin(), v.end());
}

void ReportKeys(const std::string& self, int runs) {
    const KeyPath paths[] = {
        {"pty, no keyboard protocol", false, false, "\x1b"},
        {"pty, kitty keyboard protocol", false, true, "\x1b[27u"},
        {"tmux escape-time 0", true, false, "\x1b"},
    };
    std::printf("\nA key from the terminal to the program (%d runs each, ms)\n", runs);
    std::printf("  %-34s %9s %9s %9s %9s\n", "", "x median", "x best", "Esc med", "Esc best");
    for (const KeyPath& path : paths) {
        const KeyLatency l = MeasureKeys(self, path, runs);
        std::printf("  %-34s %9.1f %9.1f %9.1f %9.1f\n", path.what, Median(l.other), Best(l.other),
                    Median(l.esc), Best(l.esc));
        // The runs printed are the Esc keys that arrived correctly, which can be fewer than were
        // asked for.
        std::printf("KEYS path=\"%s\" runs=%zu other_median_ms=%.2f other_best_ms=%.2f "
                    "esc_median_ms=%.2f esc_best_ms=%.2f\n",
                    path.what, l.esc.size(), Median(l.other), Best(l.other), Median(l.esc),
                    Best(l.esc));
    }
}

std::string SelfPath() {
    char path[4096];
    // readlink adds no ending zero, so one byte is held back for it.
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return {};
    path[n] = 0;
    return path;
}

} // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    // The first three modes are programs for the virtual machine, not reports. ReportLive and
    // MeasureKeys start this executable again with --write-text and --show-keys, so those names
    // must match the ones used there.
    if (mode == "--draw-lines") return RunOnMachine(argc, argv, DrawLinesMain);
    if (mode == "--write-text") return RunOnMachine(argc, argv, WriteTextMain);
    if (mode == "--show-keys") return RunOnMachine(argc, argv, ShowKeysMain);
    if (mode == "--keys") {
        ReportKeys(SelfPath(), 20);
        return 0;
    }
    if (!mode.empty() && mode != "--quick") {
        std::fprintf(stderr, "usage: termbench [--quick | --keys]\n");
        return 2;
    }
    // ReportFrames comes first and takes the same random numbers in every full run, so the picture
    // in ReportFullPicture is the same with and without --quick.
    ReportFrames();
    ReportFullPicture();
    ReportLive(SelfPath(), mode == "--quick" ? 1.0 : 3.0);
    ReportKeys(SelfPath(), mode == "--quick" ? 5 : 20);
    return 0;
}
