// The window front end as a user meets it: a program on the virtual PC in a
// window on an X server of the test's own, keys typed through the server,
// the screen read back from the window, the window closed.
#include <gtest/gtest.h>

#include <X11/keysym.h>
#include <fcntl.h>
#include <png.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/adapter_look.h"
#include "platform/machine/screen_reading.h"
#include "testkit/gif_reading.h"
#include "testkit/pseudo_terminal.h"
#include "testkit/testing.h"
#include "testkit/xserver.h"

// Runs a real program as a child process and judges it from outside, by its X window, its title,
// the files it writes, its standard error and its wait status. WindowProbe keeps the server, child
// and window: Start forks the program and returns once its first line is on the screen, tests then
// type keys and poll captures, and WaitForEnd collects the status that TearDown would otherwise
// kill for. Fixtures with parameters build on it for window managers, renderers and ways to end.
// The last tests use RunWithoutServer instead, which needs no X server and hands back a status
// with the text said.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Generous: these wait for a program to start and end, they time nothing.
// Each wait ends as soon as what it waits for is there.
constexpr int PatienceMs = 30000;

// Passed to execve as it stands, after the child has changed into the test's directory. A relative
// path would be looked up there and not found, so this has to be absolute.
const char* const Probe = VPC_PROBE;
const char* const Disk = BuildDiskDirectory();

// Polls done about every 20 ms until it holds or the time is up. The call after the loop gives a
// last chance to a condition that came true during the final sleep, and makes a timeout of 0 a
// single check. done runs many times, so it must bear repeating.
bool Eventually(const std::function<bool()>& done, int timeoutMs = PatienceMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (Clock::now() < deadline) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return done();
}

// The probe in a window of its own X server, started in a fresh directory.
class WindowProbe : public testing::Test {
  protected:
    XServer server;
    // Stays -1 until Launch forks. TearDown tests for a positive value because kill with -1 would
    // signal every process this user may signal.
    pid_t pid = -1;
    // The raw wait status, not an exit code: take it apart with WIFEXITED, WIFSIGNALED and their
    // partners, after WaitForEnd has returned true.
    int status = 0;
    // Set by WaitForEnd once the program has been collected. While it is false, TearDown takes pid
    // for a running program, kills it and waits for it.
    bool ended = false;
    // 0 means that no window was found, which Start reports as a failure.
    unsigned long window = 0;
    fs::path directory;
    int standardError = -1;     // the program's, where set before Start
    bool hangUpIgnored = false; // started as nohup starts it

    // GTEST_SKIP returns from here at once, before directory is set. TearDown still runs after a
    // skip, which is why it checks for an empty path.
    void SetUp() override {
        std::string why;
        if (!StartXServer(server, why)) GTEST_SKIP() << "no X server for the window tests: " << why;
        // Orphans come to this process, so nothing a test starts outlives it.
        prctl(PR_SET_CHILD_SUBREAPER, 1);
        // The process id keeps test programs running side by side apart. Tests within one process
        // use the same name in turn, and each finds it fresh because TearDown removes the tree.
        directory = fs::temp_directory_path() / ("window_test_" + std::to_string(getpid()));
        fs::create_directories(directory);
    }

    // The order matters: the program goes first, while its server still runs, then the server, and
    // the directory last, when the killed program can write nothing more into it.
    void TearDown() override {
        if (pid > 0 && !ended) {
            // SIGKILL can be neither caught nor ignored, so the waitpid after it, which has no
            // time limit, does return.
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
        }
        // Collects orphans that have already ended, without waiting for others: waitpid gives 0
        // while the remaining children still run and -1 when there are none, and either ends the
        // loop.
        while (waitpid(-1, nullptr, WNOHANG) > 0) {
        }
        StopXServer(server);
        // Taking an error code keeps a failed removal from throwing out of TearDown.
        std::error_code ignored;
        if (!directory.empty()) fs::remove_all(directory, ignored);
    }

    // Takes extra environment entries as NAME=value. True means more than a running process: the
    // window exists and the probe has drawn its first line, so keys typed afterwards meet a
    // program that is up. On false a launched process may remain, which TearDown ends.
    bool Start(std::vector<std::string> extra = {}) {
        if (!Launch(std::move(extra))) return false;
        window = WaitForWindowOf(server, pid, PatienceMs);
        return window != 0 && WaitForText(1, 1, "Probe ready", 15, 1);
    }

    // Starts the probe and waits for nothing.
    bool Launch(std::vector<std::string> extra) {
        // The child's environment is this process's own, less the entries that could steer the
        // display or the virtual PC, plus the test's. A developer's own VPC_ settings thus have no
        // say in the result.
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            // Left in place, an inherited entry would stand before the one of the same name added
            // below, and getenv commonly returns the first of two.
            if (entry.starts_with("VPC_") || entry.starts_with("DISPLAY=") ||
                entry.starts_with("WAYLAND_DISPLAY=") || IsSanitizerOptions(entry))
                continue;
            env.push_back(entry);
        }
        // Takes the place of the sanitizer options dropped from the inherited entries above.
        for (std::string& option : WindowSanitizerOptions())
            env.push_back(option);
        env.push_back("DISPLAY=" + DisplayName(server));
        env.push_back("VPC_DISPLAY=sdl");
        env.push_back(std::string("VPC_DISK=") + Disk);
        for (std::string& e : extra)
            env.push_back(e);
        // These pointers lead into the strings of env, so env must not grow or change from here
        // until the child has called execve. The arrays are built before the fork, which leaves
        // the child with plain system calls to make.
        std::vector<char*> envp;
        for (std::string& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        pid = fork();
        if (pid == 0) {
            // _exit and not exit: the child is a copy of the test program and must not run its
            // exit handlers or flush its buffered output a second time. The codes 126 and 127 tell
            // a failed chdir from a failed execve.
            if (chdir(directory.c_str()) != 0) _exit(126);
            // The child gets its own duplicate, so a test may close its descriptor as soon as
            // Launch has returned.
            if (standardError >= 0) dup2(standardError, STDERR_FILENO);
            // An ignored signal stays ignored across execve, while a handler would be reset to the
            // default. This is how the setting reaches the program.
            if (hangUpIgnored) signal(SIGHUP, SIG_IGN);
            char* argv[] = {const_cast<char*>(Probe), nullptr};
            execve(Probe, argv, envp.data());
            _exit(127);
        }
        // True says that the fork worked, no more. A program that could not be executed shows up
        // later, as exit code 127.
        return pid > 0;
    }

    // The title of a window kept open after its program failed. Tests compare it whole, so the
    // wording here and in the program must change together.
    std::string HeldTitle(int exitCode) {
        return fs::path(Probe).filename().string() + " ended (exit code " +
               std::to_string(exitCode) + "): press any key or close the window";
    }

    // Each call captures the window anew. To check several things of one and the same picture,
    // keep the result, as the first test below does.
    ScreenReadBack Screen() { return ReadBackScreen(CaptureWindow(server, window)); }

    // Columns and rows count from 1, and ink and paper are text colours from 0 to 15. A new
    // capture is taken for each try, so text that is still being drawn is not a failure.
    bool WaitForText(int column, int row, const std::string& text, uint8_t ink, uint8_t paper) {
        return Eventually([&] { return ShowsText(Screen(), column, row, text, ink, paper); });
    }

    // Polls instead of blocking in waitpid, so a program that hangs fails its test after
    // PatienceMs and does not hold up the run. Call it once for each launch: after the status has
    // been collected, waitpid no longer returns pid, and a second call would wait out the whole
    // time and return false.
    bool WaitForEnd() {
        const auto deadline = Clock::now() + std::chrono::milliseconds(PatienceMs);
        while (Clock::now() < deadline) {
            if (waitpid(pid, &status, WNOHANG) == pid) {
                ended = true;
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    // The program's own children, as the kernel lists them.
    std::vector<pid_t> ChildrenOf(pid_t parent) {
        std::vector<pid_t> children;
        std::error_code ignored;
        // The kernel lists a child under the thread that forked it, so all the threads under task
        // are read, not just the main one. If the process is gone, the iterator starts at its end
        // and the list is empty.
        for (const auto& task :
             fs::directory_iterator("/proc/" + std::to_string(parent) + "/task", ignored)) {
            std::ifstream list(task.path() / "children");
            pid_t child;
            while (list >> child)
                children.push_back(child);
        }
        return children;
    }
};

TEST_F(WindowProbe, TextScreenShowsItsGlyphCellsInTheirColoursAt4To3) {
    ASSERT_TRUE(Start());
    int width = 0, height = 0;
    ASSERT_TRUE(WindowSizeOf(server, window, width, height));
    // Compared by cross products, which need no rounding: 1280 * 3 and 960 * 4 are both 3840.
    EXPECT_EQ(width * 3, height * 4) << width << "x" << height << " is not 4:3";
    const ScreenReadBack screen = Screen();
    EXPECT_TRUE(ShowsText(screen, 1, 1, "Probe ready", 15, 1));
    // The probe's second row holds two full blocks for each colour, so colour c starts at column 1
    // + 2c: colour 0 at column 1, colour 15 at column 31.
    for (uint8_t colour = 0; colour < 16; ++colour)
        EXPECT_TRUE(ShowsText(screen, 1 + colour * 2, 2, "\xDB\xDB", colour, 1))
            << "text colour " << int(colour);
    EXPECT_TRUE(ShowsText(screen, 1, 25, std::string(80, ' '), 15, 1)) << "the last row is blank";
    // This check and the next prove that the comparison can fail. If ShowsText took any colour or
    // any glyph, the checks above would pass and mean nothing.
    EXPECT_FALSE(ShowsText(screen, 1, 1, "Probe ready", 14, 1)) << "colours are told apart";
    EXPECT_FALSE(ShowsText(screen, 1, 1, "Probe reads", 15, 1)) << "glyphs are told apart";
}

TEST_F(WindowProbe, KeysTypedOnTheServerArriveAsBiosKeyWords) {
    struct Typed {
        // Pressed together as one chord, modifier first. The list refers to an array that lives as
        // long as the table below, so a Typed must not be copied out of this test.
        std::initializer_list<unsigned long> keys;
        const char* shown;
    };
    // The high byte is the key's scan code and the low byte its character, 00 where it has none.
    // The A key has scan code 1E: with Shift it gives 1E41, the letter A, and with Ctrl 1E01.
    const Typed typed[] = {
        {{XK_x}, "key 2D78"},
        {{XK_Shift_L, XK_a}, "key 1E41"},
        {{XK_Shift_L, XK_Tab}, "key 0F00"},
        {{XK_Tab}, "key 0F09"},
        {{XK_F1}, "key 3B00"},
        {{XK_Shift_L, XK_F2}, "key 5500"},
        {{XK_Control_L, XK_F10}, "key 6700"},
        {{XK_Alt_L, XK_F3}, "key 6A00"},
        {{XK_Control_L, XK_Left}, "key 7300"},
        {{XK_Control_L, XK_Right}, "key 7400"},
        {{XK_Control_L, XK_a}, "key 1E01"},
        {{XK_Alt_L, XK_x}, "key 2D00"},
        {{XK_Alt_R, XK_x}, "key 2D00"}, // a layout without AltGr: right Alt is Alt
        {{XK_Insert}, "key 5200"},
        {{XK_Delete}, "key 5300"},
        {{XK_Home}, "key 4700"},
        {{XK_End}, "key 4F00"},
        {{XK_Prior}, "key 4900"},
        {{XK_Next}, "key 5100"},
        {{XK_Up}, "key 4800"},
        {{XK_Escape}, "key 011B"},
        {{XK_Return}, "key 1C0D"},
        {{XK_BackSpace}, "key 0E08"},
        {{XK_space}, "key 3920"},
        {{XK_KP_Add}, "key 4E2B"},
    };
    ASSERT_TRUE(Start());
    for (const Typed& t : typed) {
        PressKeys(server, t.keys);
        // A wrong word is noted and the table goes on, but a z that does not arrive stops the
        // test. Left Alt+X and right Alt+X follow each other with the same answer, 2D00; without
        // the z between them the second would pass on the first one's text.
        EXPECT_TRUE(WaitForText(1, 3, t.shown, 14, 1)) << "expected " << t.shown;
        PressKeys(server, {XK_z}); // a different key in between, so each answer is new
        ASSERT_TRUE(WaitForText(1, 3, "key 2C7A", 14, 1));
    }
}

TEST_F(WindowProbe, GraphicsScreenShowsThePalettesColours) {
    ASSERT_TRUE(Start());
    PressKeys(server, {XK_p});
    uint32_t expected[16];
    for (int colour = 0; colour < 16; ++colour)
        expected[colour] = HardwareColourRgb(StandardPalette[colour]);
    // The p key has the probe give colour 1 another hardware colour, so a window that drew with
    // fixed standard colours would fail here.
    expected[1] = HardwareColourRgb(38);
    // Sixteen bars of 40 pixels fill the 640, and each is sampled in its middle: colour 3 at x = 3
    // * 40 + 20 = 140. Rows 0 and 349 are the first and last of the screen. A pixel for which the
    // read-back has no value is passed over.
    const auto showsBars = [&] {
        const ScreenReadBack screen = Screen();
        for (int colour = 0; colour < 16; ++colour)
            for (int y : {0, 100, 349}) {
                const auto& shown = screen[y * 640 + colour * 40 + 20];
                if (shown && *shown != expected[colour]) return false;
            }
        return true;
    };
    EXPECT_TRUE(Eventually(showsBars)) << "colour 1 shows as hardware colour 38, the rest standard";
    // The space leaves the graphics screen. The word then shown is still that of the p: scan code
    // 19 and character 70.
    PressKeys(server, {XK_space});
    EXPECT_TRUE(WaitForText(1, 3, "key 1970", 14, 1)) << "back in text mode after the p";
}

TEST_F(WindowProbe, F12SavesTheScreenAsAPictureInTheStartDirectory) {
    ASSERT_TRUE(Start());
    PressKeys(server, {XK_F12});
    fs::path saved;
    ASSERT_TRUE(Eventually([&] {
        for (const auto& entry : fs::directory_iterator(directory))
            if (entry.path().extension() == ".png" &&
                entry.path().filename().string().starts_with("vpc-"))
                saved = entry.path();
        // A file can be seen by name before anything is written to it, so its size is checked too.
        return !saved.empty() && fs::file_size(saved) > 0;
    }));
    // Any viewer shows the screen as the machine holds it: 640x350, the
    // row of text colours under the probe's first line.
    png_image image{};
    // libpng's simplified reader wants the version set, and the rest zeroed, before the first
    // call.
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, saved.c_str())) << saved;
    // Set after the header is read and before the buffer is sized, since PNG_IMAGE_SIZE depends on
    // the format: 640 * 350 pixels of 3 bytes make 672000. libpng converts the file's pixels to
    // it.
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));
    ASSERT_EQ(image.width, 640u);
    ASSERT_EQ(image.height, 350u);
    for (int colour = 0; colour < 16; ++colour) {
        const uint8_t* p = &rgb[(21 * 640 + colour * 16 + 4) * 3];
        EXPECT_EQ(static_cast<uint32_t>(p[0] << 16 | p[1] << 8 | p[2]), TextColourRgb(colour))
            << "text colour " << colour;
    }
    PressKeys(server, {XK_x});
    EXPECT_TRUE(WaitForText(1, 3, "key 2D78", 14, 1)) << "F12 is the host's, not the program's";
}

// F11 starts a recording in the start directory and F11 again completes it:
// only then is the file there, under its time's name, with what the window
// showed in between.
TEST_F(WindowProbe, F11RecordsIntoTheStartDirectoryUntilF11Again) {
    ASSERT_TRUE(Start());
    // A recording under way has a name that starts with a dot; a complete one has the plain name
    // and ends in .gif. Gives an empty path when there is no such file.
    const auto find = [this](bool hidden) {
        fs::path found;
        for (const auto& entry : fs::directory_iterator(directory)) {
            const std::string name = entry.path().filename().string();
            if (hidden ? name.starts_with(".vpc-")
                       : (name.starts_with("vpc-") && entry.path().extension() == ".gif"))
                found = entry.path();
        }
        return found;
    };
    PressKeys(server, {XK_F11});
    ASSERT_TRUE(Eventually([&] { return !find(true).empty(); })) << "a recording is being made";
    EXPECT_TRUE(find(false).empty()) << "and is not in place before it is complete";
    PressKeys(server, {XK_x});
    ASSERT_TRUE(WaitForText(1, 3, "key 2D78", 14, 1)) << "F11 is the host's, not the program's";
    // Leaves the recording time to take in the screen with the new text before the second F11 ends
    // it. The last frame is compared with the first below.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    PressKeys(server, {XK_F11});
    fs::path saved;
    ASSERT_TRUE(Eventually([&] { return !(saved = find(false)).empty(); }));
    // The name used during recording must be gone, not left beside the complete file.
    EXPECT_TRUE(find(true).empty());
    const GifMovie movie = ReadGif(saved.string());
    ASSERT_EQ(movie.error, "");
    // The recording has the 4:3 shape of the window's picture, 640x480, whereas the F12 screenshot
    // keeps the machine's own 640x350.
    EXPECT_EQ(movie.width, 640);
    EXPECT_EQ(movie.height, 480);
    ASSERT_GE(movie.frames.size(), 2u) << "the screen before the key and after it";
    EXPECT_NE(movie.frames.front().picture, movie.frames.back().picture);
}

// The probe's blue paper, where the picture lies; black around it.
bool FillsAt4To3(const WindowPicture& picture, int x, int y, int width, int height) {
    // A capture that failed has no pixels to look at, and counts as not filled, so a polling
    // caller tries again.
    if (picture.width <= 0) return false;
    const uint32_t paper = TextColourRgb(1);
    const auto inside = [&](int px, int py) { return picture.At(px, py) == paper; };
    // A point beyond the window counts as outside, so a picture that reaches the window's edge
    // passes. inside has no such check: the rectangle asked about must lie within the capture.
    const auto outside = [&](int px, int py) {
        return px < 0 || py < 0 || px >= picture.width || py >= picture.height ||
               picture.At(px, py) == 0;
    };
    // Points just in from the edges must be paper and points just beyond must be black. For 0, 32,
    // 1280, 960 the paper is looked for at (2, 512), (1277, 989) and (640, 989), and the black at
    // (640, 30) and (640, 993); (-2, 512) is off the window and passes.
    return inside(x + 2, y + height / 2) && inside(x + width - 3, y + height - 3) &&
           inside(x + width / 2, y + height - 3) && outside(x + width / 2, y - 2) &&
           outside(x + width / 2, y + height + 1) && outside(x - 2, y + height / 2);
}

// What runs beside the probe on the server: nothing, the testkit's window manager, or a desktop's.
enum class Manager { None, Small, Openbox };

class WindowManaged : public WindowProbe, public testing::WithParamInterface<Manager> {
  protected:
    void SetUp() override {
        // Comes first because the window managers need a running server. A skip in there returns
        // from the base's SetUp alone, hence the check after it.
        WindowProbe::SetUp();
        if (IsSkipped()) return;
        std::string why;
        if (GetParam() == Manager::Small) {
            ASSERT_TRUE(StartWindowManager(server, why)) << why;
        }
        // A desktop window manager may be absent from a machine, so this case is skipped, while a
        // failure to start the small one fails the test.
        if (GetParam() == Manager::Openbox && !StartDesktopWindowManager(server, why))
            GTEST_SKIP() << "no desktop window manager for this test: " << why;
    }
};

// Twice 640x480 is 1280x960, which fits on the 1280x1024 desktop; three times would be 1920x1440.
// The same size is expected with and without a window manager.
TEST_P(WindowManaged, TheFirstWindowIsTheBiggestWholeMultipleThatFits) {
    ASSERT_TRUE(Start());
    int width = 0, height = 0;
    ASSERT_TRUE(WindowSizeOf(server, window, width, height));
    EXPECT_EQ(width, 1280) << "on a 1280x1024 desktop";
    EXPECT_EQ(height, 960) << "on a 1280x1024 desktop";
    EXPECT_TRUE(WaitForText(1, 1, "Probe ready", 15, 1));
}

TEST_P(WindowManaged, AltEnterFillsTheScreenAt4To3AndComesBack) {
    ASSERT_TRUE(Start());
    int width = 0, height = 0;
    ASSERT_TRUE(WindowSizeOf(server, window, width, height));
    PressKeys(server, {XK_Alt_L, XK_Return});
    // Going full screen takes the window and perhaps a window manager some time, so the size is
    // polled for and not read once.
    EXPECT_TRUE(Eventually([&] {
        int w = 0, h = 0;
        return WindowSizeOf(server, window, w, h) && w == 1280 && h == 1024;
    })) << "the whole screen of the server";
    // 1280x960 in the middle of 1280x1024, not a corner of it.
    EXPECT_TRUE(Eventually([&] {
        // The spare 1024 - 960 = 64 rows are split evenly, so the picture starts at row 32.
        return FillsAt4To3(CaptureWindow(server, window), 0, 32, 1280, 960);
    })) << "the picture fills the screen at 4:3";
    EXPECT_TRUE(WaitForText(1, 1, "Probe ready", 15, 1));
    PressKeys(server, {XK_Alt_L, XK_Return});
    EXPECT_TRUE(Eventually([&] {
        int w = 0, h = 0;
        return WindowSizeOf(server, window, w, h) && w == width && h == height;
    })) << "back to the window it was";
    EXPECT_TRUE(Eventually([&] {
        // Works out where the picture should lie for the size noted before the switch, at the
        // default scale, since the window can be larger than its picture.
        const WindowViewport v = ViewportFor(width, height, WindowSettings{}.scale);
        return FillsAt4To3(CaptureWindow(server, window), v.x, v.y, v.width, v.height);
    })) << "the picture fills the window again";
    PressKeys(server, {XK_x});
    EXPECT_TRUE(WaitForText(1, 3, "key 2D78", 14, 1)) << "Alt+Enter reaches no program";
}

INSTANTIATE_TEST_SUITE_P(Window, WindowManaged,
                         testing::Values(Manager::None, Manager::Small, Manager::Openbox),
                         [](const testing::TestParamInfo<Manager>& info) {
                             // These become part of the test names, where googletest allows
                             // letters, digits and underscores, and each must be different.
                             return std::string(info.param == Manager::None ? "NoWindowManager"
                                                : info.param == Manager::Small
                                                    ? "SmallWindowManager"
                                                    : "Openbox");
                         });

// One source row as the window shows it: window rows of its colour alone,
// and its share of the rows blended with its neighbours.
struct ShownRow {
    int pure = 0;
    double thickness = 0;
};

// The probe's rows of white and black by turns, down one column of the
// window: a run of rows of one colour is one source row, a row between two
// runs blends them.
std::vector<ShownRow> RowsDown(const WindowPicture& picture, const WindowViewport& v,
                               int& mostBlendsBetween) {
    std::vector<ShownRow> rows;
    mostBlendsBetween = 0;
    int blends = 0;
    // Has a meaning once there is a first run. Until then the first pure row starts one, whatever
    // its colour.
    bool white = false;
    double carried = 0; // the next run's share of the blends before it
    for (int y = v.y; y < v.y + v.height; ++y) {
        // The lowest colour byte is enough, since the rows are white or black and blends of the
        // two are grey. The column is the middle of the picture.
        const double level = (picture.At(v.x + v.width / 2, y) & 0xFF) / 255.0;
        const bool pure = level > 0.97 || level < 0.03;
        // A run starts where a pure row differs in colour from the run before. Two neighbouring
        // source rows of one colour would count as one, so this works on alternating rows alone.
        if (pure && (rows.empty() || (level > 0.5) != white)) {
            white = level > 0.5;
            rows.push_back({0, carried});
            carried = 0;
            mostBlendsBetween = std::max(mostBlendsBetween, blends);
            blends = 0;
        }
        // Blended rows above the first pure one belong to no run and are left out.
        if (rows.empty()) continue;
        if (pure) {
            ++rows.back().pure;
            rows.back().thickness += 1;
        } else {
            ++blends;
            // A blended row is shared out by its brightness. After a white run, a level of 0.25
            // adds 0.25 to the white row and carries 0.75 to the black one that follows; after a
            // black run the shares are the other way round.
            const double own = white ? level : 1 - level;
            rows.back().thickness += own;
            carried += 1 - own;
        }
    }
    return rows;
}

// The parameter is the name of an SDL render driver; an empty one leaves the choice to the
// program.
class WindowSharp : public WindowProbe, public testing::WithParamInterface<const char*> {};

TEST_P(WindowSharp, EveryRowIsAsThickAsTheNextWithinOneBlendedRow) {
    const std::string driver = GetParam();
    const fs::path trace = directory / "trace";
    std::vector<std::string> env = {"VPC_SCALE=sharp", "VPC_WINDOW_TRACE=" + trace.string()};
    if (!driver.empty()) env.push_back("SDL_RENDER_DRIVER=" + driver);
    ASSERT_TRUE(Start(env));
    // Has the probe draw the rows of white and black by turns that RowsDown measures.
    PressKeys(server, {XK_l});
    for (const auto& [width, height] : {std::pair{1000, 700}, std::pair{1100, 800}}) {
        ASSERT_TRUE(ResizeWindow(server, window, width, height));
        const WindowViewport v = ViewportFor(width, height, WindowScale::Sharp);
        // The thickness of one source row in window rows. With 350 source rows, a picture 770 high
        // would give 2.2, which no count of whole window rows can show, hence the blending.
        const double each = static_cast<double>(v.height) / GraphicsHeight;
        std::vector<ShownRow> rows;
        int blends = 0;
        EXPECT_TRUE(Eventually([&] {
            const WindowPicture picture = CaptureWindow(server, window);
            // A capture from before the resize does not match the viewport worked out for the new
            // size, and RowsDown would read it in the wrong places.
            if (picture.width != width || picture.height != height) return false;
            rows = RowsDown(picture, v, blends);
            return rows.size() == GraphicsHeight;
        })) << width
            << "x" << height << ": " << rows.size() << " rows told apart";
        // With rows missing or run together, the index no longer stands for a source row, so
        // comparing thickness would just add noise to the failure already noted.
        if (rows.size() != GraphicsHeight) continue;
        EXPECT_LE(blends, 1) << width << "x" << height << ": blended rows between two";
        int fewest = v.height, most = 0;
        // The first and last rows are left out: each has a neighbour on one side alone, and blends
        // above the first are not counted.
        for (size_t r = 1; r + 1 < rows.size(); ++r) {
            fewest = std::min(fewest, rows[r].pure);
            most = std::max(most, rows[r].pure);
            EXPECT_NEAR(rows[r].thickness, each, 0.5) << width << "x" << height << " row " << r;
        }
        // Sharing may cost a row one pure window row, not more. At a thickness of 2.2, some rows
        // would show 2 pure ones and others 1.
        EXPECT_LE(most - fewest, 1) << width << "x" << height << ": rows of one colour alone";
        EXPECT_GE(fewest, 1) << width << "x" << height;
    }
    PressKeys(server, {XK_space});
    ASSERT_TRUE(WaitForText(1, 3, "key 266C", 14, 1)) << "back in text mode after the l";
    PressKeys(server, {XK_q});
    // The trace is read after the program has ended, when nothing more can be written to it.
    ASSERT_TRUE(WaitForEnd());
    std::ifstream in(trace);
    std::string name;
    // Starts as neither 0 nor 1, so a trace without this entry fails for both parameters.
    double value = -1, software = -1;
    while (in >> name >> value)
        if (name == "window_software_renderer") software = value;
    // Xvfb draws GL through Mesa on the CPU: SDL's own renderer is the cheaper.
    EXPECT_EQ(software, driver.empty() ? 1 : 0)
        << "renderer " << (driver.empty() ? "chosen" : driver);
}

INSTANTIATE_TEST_SUITE_P(Window, WindowSharp, testing::Values("", "opengl"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             // googletest takes no empty name, so the empty parameter gets one of
                             // its own.
                             return std::string(*info.param ? info.param : "ChosenRenderer");
                         });

// Each scale shows the cells as the machine holds them, at a size that is
// no whole multiple of the screen's.
TEST_F(WindowProbe, EveryScaleShowsTheTextAsTheMachineHoldsIt) {
    struct Scale {
        const char* word;
        WindowScale value;
    };
    for (const Scale scale :
         {Scale{"sharp", WindowScale::Sharp}, Scale{"integer", WindowScale::Integer},
          Scale{"fit", WindowScale::Fit}}) {
        ASSERT_TRUE(Start({"VPC_SCALE=" + std::string(scale.word)})) << scale.word;
        ASSERT_TRUE(ResizeWindow(server, window, 1000, 700));
        EXPECT_TRUE(Eventually([&] {
            const WindowPicture picture = CaptureWindow(server, window);
            // The scale decides where in the window the picture lies and how large it is, so the
            // reader has to be told the one the program was started with.
            const ScreenReadBack screen = ReadBackScreen(picture, scale.value);
            // The width rules out a capture from before the resize. The two block pairs are the
            // ends of the colour row: colour 0 at column 1 and colour 15 at column 31.
            return picture.width == 1000 && ShowsText(screen, 1, 1, "Probe ready", 15, 1) &&
                   ShowsText(screen, 1, 2, std::string(2, '\xDB'), 0, 1) &&
                   ShowsText(screen, 31, 2, std::string(2, '\xDB'), 15, 1);
        })) << scale.word;
        PressKeys(server, {XK_q});
        ASSERT_TRUE(WaitForEnd()) << scale.word;
        ended = false;
    }
}

TEST_F(WindowProbe, TheTitleNamesTheProgramRunningNowAndASavedFilesWholePath) {
    ASSERT_TRUE(Start());
    const std::string own = fs::path(Probe).filename().string();
    EXPECT_TRUE(Eventually([&] { return WindowTitleOf(server, window) == own; }))
        << WindowTitleOf(server, window);
    // Starts a child program, whose message on the screen shows that it is running and drawing
    // before its title is asked for.
    PressKeys(server, {XK_c});
    ASSERT_TRUE(WaitForText(20, 11, "CAROMY is not on this copy of the disk.", 14, 1));
    EXPECT_TRUE(Eventually([&] { return WindowTitleOf(server, window) == "CAROMY.EXE"; }))
        << "the child's own name: " << WindowTitleOf(server, window);
    // Ctrl+Pause is Break and ends the child alone; the parent then reports how the child ended.
    PressKeys(server, {XK_Control_L, XK_Pause});
    ASSERT_TRUE(WaitForText(1, 3, "child ended 0100", 14, 1));
    EXPECT_TRUE(Eventually([&] { return WindowTitleOf(server, window) == own; }))
        << "the parent's again: " << WindowTitleOf(server, window);
    PressKeys(server, {XK_F12});
    std::string title;
    EXPECT_TRUE(Eventually([&] {
        title = WindowTitleOf(server, window);
        return title.starts_with(own + " - screenshot saved as " + directory.string() + "/vpc-") &&
               title.ends_with(".png");
    })) << title;
    // The path is the rest of the title from the directory on; the check for .png at the end has
    // made sure that nothing follows it.
    const fs::path saved = title.substr(title.find(directory.string()));
    EXPECT_TRUE(fs::exists(saved)) << saved;
}

TEST_F(WindowProbe, ClosingTheWindowHangsUpTheChildFirstThenTheHost) {
    ASSERT_TRUE(Start());
    PressKeys(server, {XK_c});
    ASSERT_TRUE(WaitForText(20, 11, "CAROMY is not on this copy of the disk.", 14, 1))
        << "the child draws in the same window";
    // Taken while the program still runs, since the kernel's list goes when the program does.
    const std::vector<pid_t> children = ChildrenOf(pid);
    ASSERT_EQ(children.size(), 1u);
    AskWindowToClose(server, window);
    ASSERT_TRUE(WaitForEnd());
    ASSERT_TRUE(WIFSIGNALED(status)) << "ended by the hang-up, as in a terminal";
    EXPECT_EQ(WTERMSIG(status), SIGHUP);
    EXPECT_TRUE(Eventually([&] {
        // An ended child stays as a zombie until it is collected, and kill with signal 0 still
        // finds a zombie. As the orphan comes to this process, it has to be collected here before
        // the check below can say that it is gone.
        while (waitpid(-1, nullptr, WNOHANG) > 0) {
        }
        return kill(children[0], 0) != 0;
    })) << "the child is gone too";
}

// nohup keeps a program from a terminal's hang-up; a window closed leaves
// it nowhere to run, and it ends all the same.
TEST_F(WindowProbe, ClosingTheWindowEndsAProgramStartedWithTheHangUpIgnored) {
    // Has to be set before Start, since Launch reads it between fork and execve.
    hangUpIgnored = true;
    ASSERT_TRUE(Start());
    AskWindowToClose(server, window);
    ASSERT_TRUE(WaitForEnd()) << "a program running on with its window gone";
    // A process can end by SIGHUP when the signal has its default action. The program inherits it
    // ignored, so it must have undone that for itself.
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGHUP);
}

// The X server going away is the window's hang-up: the child first, then
// the host, and the recording completed on the way out.
TEST_F(WindowProbe, LosingTheXServerHangsUpTheChildAndTheHostAndCompletesTheRecording) {
    const fs::path recording = directory / "run.gif";
    ASSERT_TRUE(Start({"VPC_RECORD=" + recording.string()}));
    PressKeys(server, {XK_c});
    ASSERT_TRUE(WaitForText(20, 11, "CAROMY is not on this copy of the disk.", 14, 1));
    // Listed before the server stops, for the program may end at once when it does.
    const std::vector<pid_t> children = ChildrenOf(pid);
    ASSERT_EQ(children.size(), 1u);
    // TearDown calls this again for the same server, so StopXServer has to bear a second call.
    StopXServer(server);
    ASSERT_TRUE(WaitForEnd());
    ASSERT_TRUE(WIFSIGNALED(status)) << "ended by the hang-up, not Xlib's exit "
                                     << (WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    EXPECT_EQ(WTERMSIG(status), SIGHUP);
    EXPECT_TRUE(Eventually([&] {
        while (waitpid(-1, nullptr, WNOHANG) > 0) {
        }
        return kill(children[0], 0) != 0;
    })) << "the child is gone too";
    // Read after both processes have gone, so what is in the file is all there will be.
    const GifMovie movie = ReadGif(recording.string());
    EXPECT_EQ(movie.error, "") << "a complete recording";
    EXPECT_GE(movie.frames.size(), 2u) << "the probe's screen, then the child's";
}

// Where standard error is a terminal, the failure's last screen is there
// to read after the window has gone.
TEST_F(WindowProbe, AFailuresLastScreenGoesToAStandardErrorThatIsATerminal) {
    PseudoTerminal terminal;
    ASSERT_TRUE(terminal.Open(80, 25));
    // Set before Start, which gives it to the child as standard error. The window still opens on
    // the X server; the terminal receives just the text.
    standardError = terminal.slave;
    ASSERT_TRUE(Start());
    PressKeys(server, {XK_x});
    ASSERT_TRUE(WaitForText(1, 3, "key 2D78", 14, 1));
    PressKeys(server, {XK_e});
    const std::string said = terminal.ReadUntil("key 2D78", PatienceMs);
    // The line ends straight after the text, so the blanks that fill the 80 columns of a screen
    // row are not written out.
    EXPECT_NE(said.find("Probe ready\r\n"), std::string::npos) << said;
    EXPECT_NE(said.find("key 2D78\r\n"), std::string::npos) << said;
    // The text comes to the terminal and the window is held as well: the program waits for a key
    // before it ends with code 3.
    EXPECT_TRUE(Eventually([&] { return WindowTitleOf(server, window) == HeldTitle(3); }));
    PressKeys(server, {XK_space});
    ASSERT_TRUE(WaitForEnd());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 3);
}

// A desktop's launch has no terminal to show standard error: the one line
// of a window that cannot open goes into a message box too, until the user
// closes it. With a terminal there, the line is enough.
TEST_F(WindowProbe, AWindowThatCannotOpenSaysWhyInABoxWhereNoTerminalShowsIt) {
    const fs::path said = directory / "said";
    // A plain file, so standard error is not a terminal and the program has to put up its box.
    standardError = open(said.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(standardError, 0);
    // Launch and not Start, since the probe's own window is not going to appear. SDL fails to
    // start its video with a driver name it does not know.
    ASSERT_TRUE(Launch({"SDL_VIDEODRIVER=nosuchdriver"}));
    close(standardError);
    const std::string own = fs::path(Probe).filename().string();
    // Found by its title, the program's file name, because the box is not the window that Start
    // would wait for.
    const unsigned long box = WaitForWindowNamed(server, own, PatienceMs);
    ASSERT_NE(box, 0u) << "no message box";
    // A result of 0 means that the program is still running. Had it ended, this call would have
    // collected its status and WaitForEnd below would fail.
    EXPECT_EQ(waitpid(pid, &status, WNOHANG), 0) << "the box waits for the user";
    AskWindowToClose(server, box);
    ASSERT_TRUE(WaitForEnd());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    std::ifstream in(said);
    std::string line;
    std::getline(in, line);
    EXPECT_NE(line.find("vpc: cannot open a window on DISPLAY=" + DisplayName(server)),
              std::string::npos)
        << line;
}

TEST_F(WindowProbe, AWindowThatCannotOpenSaysWhyOnAStandardErrorThatIsATerminalAlone) {
    PseudoTerminal terminal;
    ASSERT_TRUE(terminal.Open(80, 25));
    standardError = terminal.slave;
    ASSERT_TRUE(Launch({"SDL_VIDEODRIVER=nosuchdriver"}));
    const std::string line = terminal.ReadUntil("\n", PatienceMs);
    EXPECT_NE(line.find("vpc: cannot open a window on DISPLAY="), std::string::npos) << line;
    // Nothing is typed or closed here, so a program that put up a box as well would run until the
    // time is up and fail this.
    ASSERT_TRUE(WaitForEnd()) << "no box to close";
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
}

TEST_F(WindowProbe, CtrlBreakEndsTheChildAndTheHostGoesOn) {
    ASSERT_TRUE(Start());
    PressKeys(server, {XK_c});
    ASSERT_TRUE(WaitForText(20, 11, "CAROMY is not on this copy of the disk.", 14, 1));
    PressKeys(server, {XK_Control_L, XK_Pause});
    // Ended by a break, as DOS reports it: the high byte says how.
    EXPECT_TRUE(WaitForText(1, 3, "child ended 0100", 14, 1));
    // The parent still takes keys after its child was broken off, and ends in the ordinary way
    // with code 0.
    PressKeys(server, {XK_q});
    ASSERT_TRUE(WaitForEnd());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// Stands in the place of a key. X gives no key the value 0, so it cannot be mistaken for one. As
// letGo it differs from no value at all, which says that the screen is not held.
constexpr unsigned long CloseIt = 0;

struct WayOut {
    const char* what;
    unsigned long held; // held while key is typed, or 0
    unsigned long key;  // typed, or CloseIt
    int expectSignal;   // how the program ends: by this signal, or 0 for an exit code
    // Compared when expectSignal is 0. It is also the number expected in the held window's title.
    int expectCode;
    // A failure's code keeps the last screen until this key, or the close.
    std::optional<unsigned long> letGo = std::nullopt;
};

// googletest finds this by the argument's type and prints the name; without it a failure would
// show the struct's bytes.
void PrintTo(const WayOut& way, std::ostream* out) {
    *out << way.what;
}

class WindowWayOut : public WindowProbe, public testing::WithParamInterface<WayOut> {};

TEST_P(WindowWayOut, EndsWithItsExitCode) {
    const WayOut& way = GetParam();
    ASSERT_TRUE(Start());
    PressKeys(server, {XK_b}); // the bell, with no sound device: silence, not a failure
    // Makes sure the program is reading keys before the way out is tried, and leaves a line on row
    // 3 to look for on the held screen.
    ASSERT_TRUE(WaitForText(1, 3, "key 3062", 14, 1));
    if (way.held)
        PressKeys(server, {way.held, way.key});
    else if (way.key)
        PressKeys(server, {way.key});
    else
        AskWindowToClose(server, window);
    // For the row with XK_e, the title must announce exit code 3 and the process must still be
    // there, then the space lets it go and the code collected is 3.
    if (way.letGo) {
        EXPECT_TRUE(Eventually([&] {
            return WindowTitleOf(server, window) == HeldTitle(way.expectCode);
        })) << way.what
            << ": " << WindowTitleOf(server, window);
        EXPECT_EQ(waitpid(pid, &status, WNOHANG), 0) << way.what << ": still there";
        const ScreenReadBack screen = Screen();
        EXPECT_TRUE(ShowsText(screen, 1, 1, "Probe ready", 15, 1)) << way.what;
        // Checked for the e key alone: after it, the word of the earlier b must still be on row 3.
        if (way.key == XK_e) {
            EXPECT_TRUE(ShowsText(screen, 1, 3, "key 3062", 14, 1)) << way.what;
        }
        if (*way.letGo == CloseIt)
            AskWindowToClose(server, window);
        else
            PressKeys(server, {*way.letGo});
    }
    ASSERT_TRUE(WaitForEnd()) << way.what;
    if (way.expectSignal) {
        ASSERT_TRUE(WIFSIGNALED(status)) << way.what;
        EXPECT_EQ(WTERMSIG(status), way.expectSignal) << way.what;
    } else {
        ASSERT_TRUE(WIFEXITED(status)) << way.what;
        EXPECT_EQ(WEXITSTATUS(status), way.expectCode) << way.what;
    }
}

// The first field becomes the test's name, so it takes letters, digits and underscores. A row that
// gives no letGo expects the program to end without holding its screen.
const WayOut waysOut[] = {
    {"Returns", 0, XK_q, 0, 0},
    {"EndProgramHoldsTheScreenUntilAKey", 0, XK_e, 0, 3, XK_space},
    {"RunTimeErrorHoldsTheScreenUntilTheClose", 0, XK_r, 0, 2, CloseIt},
    {"CtrlCBreaksIt", XK_Control_L, XK_c, SIGINT, 0},
    {"CtrlPauseBreaksIt", XK_Control_L, XK_Pause, SIGINT, 0},
    {"WindowClosed", 0, 0, SIGHUP, 0},
};

INSTANTIATE_TEST_SUITE_P(Window, WindowWayOut, testing::ValuesIn(waysOut),
                         [](const testing::TestParamInfo<WayOut>& info) {
                             return std::string(info.param.what);
                         });

} // namespace

namespace {

// The probe (or another program) where no display server answers: its exit
// status and what it said.
struct Unanswered {
    // A wait status, or -1 when the program was still running at the end of its time and had to be
    // killed.
    int status = 0;
    std::string said;
};

// Starts the program where no X server answers, waits for its end or its time, and returns the
// status with all it wrote to standard error. The program name is taken by value because argv
// needs characters that are not const.
Unanswered RunWithoutServer(bool askForWindow, const std::vector<std::string>& extra = {},
                            std::string program = Probe) {
    // One name for the whole process: calls must follow one another, and each removes the file
    // when it has read it.
    const fs::path said = fs::temp_directory_path() / ("window_said_" + std::to_string(getpid()));
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        // The name keeps its equals sign, so that DISPLAY= does not match a longer name that
        // starts the same way. Inherited entries that extra sets again are dropped, and the
        // caller's value is the one left.
        const std::string name = entry.substr(0, entry.find('=') + 1);
        if (entry.starts_with("VPC_") || name == "DISPLAY=" || name == "WAYLAND_DISPLAY=" ||
            name == "SDL_VIDEODRIVER=" ||
            std::any_of(extra.begin(), extra.end(),
                        [&](const std::string& x) { return x.starts_with(name); }))
            continue;
        env.push_back(entry);
    }
    env.push_back("DISPLAY=:65000"); // no server has that number
    // With sdl the window is demanded, and failing to open it should end the program; with auto
    // the program may go on without one.
    env.push_back(askForWindow ? "VPC_DISPLAY=sdl" : "VPC_DISPLAY=auto");
    env.insert(env.end(), extra.begin(), extra.end());
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        // Standard error goes to a file and the other two to /dev/null, so the program has no
        // terminal on any of the three.
        const int out = open(said.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int none = open("/dev/null", O_RDWR);
        dup2(none, 0);
        dup2(none, 1);
        dup2(out, 2);
        char* argv[] = {program.data(), nullptr};
        execve(program.c_str(), argv, envp.data());
        _exit(127);
    }
    Unanswered result;
    // A probe on the headless display waits for keys that never come: it
    // has shown it started once it is still running after a while.
    const auto deadline = Clock::now() + std::chrono::seconds(askForWindow ? 30 : 2);
    bool ended = false;
    while (Clock::now() < deadline && !ended) {
        ended = waitpid(pid, &result.status, WNOHANG) == pid;
        if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, &result.status, 0);
        // Overwrites the status of the kill, so a caller can tell a program that was still running
        // from one that ended by itself.
        result.status = -1;
    }
    std::ifstream in(said);
    // Reads up to a zero byte, which text does not hold, so the whole file comes back with its
    // line ends and the one-line check below can count on them.
    std::getline(in, result.said, '\0');
    fs::remove(said);
    return result;
}

TEST(WindowWithoutServer, AnAskedForWindowSaysWhichDisplayItCouldNotOpen) {
    const Unanswered run = RunWithoutServer(true);
    ASSERT_NE(run.status, -1) << "it ends";
    ASSERT_TRUE(WIFEXITED(run.status));
    EXPECT_EQ(WEXITSTATUS(run.status), 1);
    EXPECT_NE(run.said.find("cannot open a window on DISPLAY=:65000"), std::string::npos)
        << run.said;
}

// Passes by still running when its time is up, so it takes the full two seconds.
TEST(WindowWithoutServer, TheDefaultDisplayGoesOnWithoutTheWindow) {
    const Unanswered run = RunWithoutServer(false);
    EXPECT_EQ(run.status, -1) << "still running, headless; it said: " << run.said;
    EXPECT_NE(run.said.find("vpc: running headless"), std::string::npos) << run.said;
}

// SDL2 as good as missing: the library's name found first is no library.
class WindowWithoutSdl : public testing::Test {
  protected:
    // Declared before libraryPath, whose initial value uses it; members are initialised in the
    // order of their declaration.
    fs::path directory = fs::temp_directory_path() / ("window_no_sdl_" + std::to_string(getpid()));
    std::string libraryPath = "LD_LIBRARY_PATH=" + directory.string();

    void SetUp() override {
        fs::create_directories(directory);
        // The loader looks in LD_LIBRARY_PATH before the system's directories, so it comes upon
        // this file first and finds that it cannot be loaded.
        std::ofstream(directory / "libSDL2-2.0.so.0") << "not a library\n";
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(directory, ignored);
    }
};

TEST_F(WindowWithoutSdl, AnAskedForWindowSaysSoInOneLineAndEnds) {
    const Unanswered run = RunWithoutServer(true, {libraryPath});
    ASSERT_NE(run.status, -1) << "it ends";
    ASSERT_TRUE(WIFEXITED(run.status)) << run.said;
    EXPECT_EQ(WEXITSTATUS(run.status), 1) << run.said;
    // Position 0: nothing may come before the message, not even a warning.
    EXPECT_EQ(run.said.find("vpc: cannot open a window without SDL2: "), 0u) << run.said;
    EXPECT_NE(run.said.find("libSDL2-2.0.so.0"), std::string::npos) << run.said;
    // The first line end must be the last character. In 60 characters of output, that is position
    // 59.
    EXPECT_EQ(run.said.find('\n'), run.said.size() - 1) << "one line: " << run.said;
}

TEST_F(WindowWithoutSdl, TheDefaultDisplayGoesOnWithoutIt) {
    const Unanswered run = RunWithoutServer(false, {libraryPath});
    EXPECT_EQ(run.status, -1) << "still running, headless; it said: " << run.said;
}

// A program file that linked SDL2 would not even start here.
TEST_F(WindowWithoutSdl, AProgramOfTheDiskStartsWithoutIt) {
    const std::string frostlin = std::string(Disk) + "/FROSTLIN.EXE";
    // Too little memory: it says so and ends at once.
    const Unanswered run = RunWithoutServer(false, {libraryPath, "VPC_MEMORY=256"}, frostlin);
    // A program killed after the two seconds fails here as well: its status of -1 does not count
    // as an exit.
    ASSERT_TRUE(WIFEXITED(run.status)) << run.said;
    // The loader ends a program whose library it cannot load with 127, as does a failed execve
    // here, so 1 shows that the program itself got to run.
    EXPECT_EQ(WEXITSTATUS(run.status), 1) << "Frostlin's own end, not the loader's: " << run.said;
}

} // namespace
