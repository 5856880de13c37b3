#include "platform/base/adapter_look.h"
#include "platform/display/recorder.h"
#include "platform/display/screenshot.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <png.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/fonts/font8x14.h"
#include "platform/machine/machine.h"
#include "platform/video/graphics.h"
#include "testkit/gif_reading.h"
#include "testkit/testing.h"

namespace {

namespace fs = std::filesystem;

struct Picture {
    unsigned width = 0, height = 0;
    std::vector<uint8_t> rgb;
    uint32_t At(int x, int y) const {
        const uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
        return static_cast<uint32_t>(p[0]) << 16 | p[1] << 8 | p[2];
    }
};

// Decodes a PNG file the way any viewer would; empty when it is not one.
Picture ReadPng(const std::string& path) {
    Picture picture;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return picture;
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return picture;
    picture.width = image.width;
    picture.height = image.height;
    picture.rgb = std::move(rgb);
    return picture;
}

class Screenshot_ : public ::testing::Test {
  protected:
    void SetUp() override {
        StartTestMachine();
        dir = fs::temp_directory_path() / ("screenshot_test." + std::to_string(getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string File(const char* name) const { return (dir / name).string(); }
    fs::path dir;
};

TEST(HardwareColour, TwoThirdsAndOneThirdOfEachGun) {
    struct Case {
        uint8_t hardware;
        uint32_t rgb;
    };
    const Case cases[] = {{0, 0x000000},  {1, 0x0000AA},  {2, 0x00AA00},  {4, 0xAA0000},
                          {7, 0xAAAAAA},  {20, 0xAA5500}, {56, 0x555555}, {57, 0x5555FF},
                          {38, 0xFFAA00}, {63, 0xFFFFFF}};
    for (const Case& c : cases)
        EXPECT_EQ(HardwareColourRgb(c.hardware), c.rgb) << int(c.hardware);
}

TEST_F(Screenshot_, AGraphicsPictureComesOutThroughThePalette) {
    int16_t driver = DetectDriver, mode = 0;
    OpenGraphics(driver, mode);
    ASSERT_EQ(GraphicsError(), GraphicsOk);
    PaletteRecord palette;
    DefaultPalette(palette);
    palette.colours[3] = 38;
    SetPalette(palette);
    SetBackgroundColor(6); // entry 0 shows brown
    PlotPixel(0, 0, 3);
    PlotPixel(639, 349, 15);
    SetDrawColor(9);
    DrawLine(10, 20, 110, 20);

    const std::string path = File("picture.png");
    std::string error;
    ASSERT_TRUE(WriteScreenshot(path, error)) << error;
    const Picture p = ReadPng(path);
    ASSERT_EQ(p.width, 640u);
    ASSERT_EQ(p.height, 350u);
    EXPECT_EQ(p.At(0, 0), 0xFFAA00u);
    EXPECT_EQ(p.At(639, 349), 0xFFFFFFu);
    EXPECT_EQ(p.At(1, 0), 0xAA5500u); // the background
    EXPECT_EQ(p.At(10, 20), 0x5555FFu);
    EXPECT_EQ(p.At(110, 20), 0x5555FFu);
    EXPECT_EQ(p.At(111, 20), 0xAA5500u);
}

TEST_F(Screenshot_, TheTextScreenComesOutInTheCharacterGeneratorsShapes) {
    const uint8_t cells[][2] = {{'A', 0x1E}, {'A', 0x9E}, {201, 0x47}}; // the second blinks
    for (int i = 0; i < 3; ++i) {
        TextCell(1 + i, 1)[0] = cells[i][0];
        TextCell(1 + i, 1)[1] = cells[i][1];
    }
    TextCell(80, 25)[0] = 219; // full block, bottom right, grey on black
    const std::string path = File("text.png");
    std::string error;
    ASSERT_TRUE(WriteScreenshot(path, error)) << error;
    const Picture p = ReadPng(path);
    ASSERT_EQ(p.width, 640u);
    ASSERT_EQ(p.height, 350u);
    const uint32_t ink[3] = {0xFFFF55, 0xFFFF55, 0xAAAAAA};
    const uint32_t paper[3] = {0x0000AA, 0x0000AA, 0xAA0000};
    for (int i = 0; i < 3; ++i)
        for (int y = 0; y < Font8x14Rows; ++y)
            for (int x = 0; x < 8; ++x) {
                const bool set = Font8x14[cells[i][0]][y] & (0x80 >> x);
                ASSERT_EQ(p.At(i * 8 + x, y), set ? ink[i] : paper[i])
                    << "cell " << i << " at " << x << "," << y;
            }
    EXPECT_EQ(p.At(639, 349), 0xAAAAAAu);
    EXPECT_EQ(p.At(632, 336), 0xAAAAAAu);
    EXPECT_EQ(p.At(631, 349), 0x000000u);
}

TEST_F(Screenshot_, AFileThatCannotBeWrittenIsReported) {
    const std::string path = File("no such directory/screen.png");
    std::string error;
    EXPECT_FALSE(WriteScreenshot(path, error));
    EXPECT_NE(error.find(path), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(path));
}

// A full disk part way through (a file size limit stands in for it) or a
// device that takes nothing: the write fails, and what the user named is
// still there as it was, with no half picture beside it.
TEST_F(Screenshot_, AWriteThatFailsPartWayKeepsWhatWasThere) {
    const std::string path = File("kept.png");
    {
        std::FILE* f = std::fopen(path.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs("the picture from before", f);
        std::fclose(f);
    }
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        rlimit limit{100, 100};
        setrlimit(RLIMIT_FSIZE, &limit);
        signal(SIGXFSZ, SIG_IGN);
        std::string error;
        const bool written = WriteScreenshot(path, error);
        _exit(!written && error.find(path) != std::string::npos ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the failure is reported";
    std::ifstream kept(path);
    std::string contents((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>());
    EXPECT_EQ(contents, "the picture from before");
    int files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir))
        ++files;
    EXPECT_EQ(files, 1) << "no temporary file left behind";

    std::string error;
    EXPECT_FALSE(WriteScreenshot("/dev/full", error));
    EXPECT_NE(error.find("/dev/full"), std::string::npos) << error;
    EXPECT_TRUE(fs::is_character_file("/dev/full")) << "the device is never replaced";
}

TEST_F(Screenshot_, ANewPictureIsNamedByItsTimeAndNeverTakesAnOlderOnesName) {
    const char* zone = std::getenv("TZ");
    const std::string before = zone ? zone : "";
    setenv("TZ", "UTC0", 1);
    tzset();
    const std::time_t when = 550763107; // 15 June 1987, 13:45:07
    const std::string first = NewScreenshotPath(dir.string(), when);
    EXPECT_EQ(first, File("vpc-19870615-134507.png"));
    std::ofstream(first) << "taken";
    EXPECT_EQ(NewScreenshotPath(dir.string(), when), File("vpc-19870615-134507-2.png"));
    std::ofstream(File("vpc-19870615-134507-2.png")) << "taken";
    EXPECT_EQ(NewScreenshotPath(dir.string(), when), File("vpc-19870615-134507-3.png"));
    EXPECT_EQ(NewScreenshotPath(dir.string(), when + 1), File("vpc-19870615-134508.png"));
    if (zone)
        setenv("TZ", before.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

// F12's picture and F11's recording, each begun at a name NewScreenshotPath
// gave and ended with meanwhile done in between; path gets the name taken.
struct NewSave {
    const char* what;
    const char* extension;
    bool (*save)(std::string& path, const std::function<void()>& meanwhile, std::string& error);
};

bool NewPicture(std::string& path, const std::function<void()>& meanwhile, std::string& error) {
    meanwhile();
    return WriteNewScreenshot(TheMachine(), path, error);
}

bool NewRecording(std::string& path, const std::function<void()>& meanwhile, std::string& error) {
    MachineSettings settings;
    settings.recordAspect = PictureAspect::Native;
    if (!StartNewRecording(path, settings, error)) return false;
    meanwhile();
    return StopRecording(path, error);
}

const NewSave NewSaves[] = {{"screenshot", ".png", NewPicture},
                            {"recording", ".gif", NewRecording}};

class NewSaveNames : public Screenshot_ {
  protected:
    void SetUp() override {
        Screenshot_::SetUp();
        const char* zone = std::getenv("TZ");
        zoneBefore = zone ? std::optional<std::string>(zone) : std::nullopt;
        setenv("TZ", "UTC0", 1);
        tzset();
        outside =
            fs::temp_directory_path() / ("screenshot_test.outside." + std::to_string(getpid()));
        fs::create_directories(outside);
        std::ofstream(outside / "victim") << "outside the directory";
    }
    void TearDown() override {
        fs::remove_all(outside);
        if (zoneBefore)
            setenv("TZ", zoneBefore->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
        Screenshot_::TearDown();
    }
    std::string Victim() const { return Contents((outside / "victim").string()); }
    static std::string Contents(const std::string& path) {
        std::ifstream in(path);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // The names of a save at When, number n.
    static std::string Numbered(int n, const char* extension) {
        return "vpc-19870615-134507" + (n > 1 ? "-" + std::to_string(n) : std::string()) +
               extension;
    }
    static constexpr std::time_t When = 550763107; // 15 June 1987, 13:45:07
    std::optional<std::string> zoneBefore;
    fs::path outside;
};

// A link planted at the name while the save is made (pointing out of the
// directory) keeps the file it points at as it was; the save takes the next
// number.
TEST_F(NewSaveNames, ALinkPlantedAtTheNameIsNeverWrittenThrough) {
    for (const NewSave& s : NewSaves) {
        SCOPED_TRACE(s.what);
        std::string path = NewScreenshotPath(dir.string(), When, s.extension);
        const std::string first = path;
        std::string error;
        ASSERT_TRUE(s.save(
            path, [&] { fs::create_symlink(outside / "victim", first); }, error))
            << error;
        EXPECT_EQ(Victim(), "outside the directory");
        EXPECT_TRUE(fs::is_symlink(first));
        EXPECT_EQ(path, File(Numbered(2, s.extension).c_str()));
        EXPECT_GT(fs::file_size(path), 100u);
        fs::remove(first);
        fs::remove(path);
        EXPECT_EQ(Names(), std::vector<std::string>{}) << "no hidden file left";
    }
}

// Every number up to the last has a name, from before the save or come
// while it was made: older files and links leading out of the directory by
// turns, and a pipe. Nothing of them is replaced or written through; the
// save fails in one line naming the file, and leaves nothing beside.
TEST_F(NewSaveNames, WithEveryNameTakenTheSaveFailsInOneLine) {
    for (const bool meanwhile : {false, true})
        for (const NewSave& s : NewSaves) {
            SCOPED_TRACE(std::string(s.what) + (meanwhile ? ", names taken meanwhile" : ""));
            std::vector<std::string> taken;
            const auto takeAll = [&] {
                for (int n = 1; n <= 99; ++n) {
                    const std::string name = Numbered(n, s.extension);
                    const std::string path = File(name.c_str());
                    if (n == 50)
                        mkfifo(path.c_str(), 0600);
                    else if (n % 2 == 0)
                        fs::create_symlink(outside / "victim", path);
                    else
                        std::ofstream(path) << "older " << n;
                    taken.push_back(name);
                }
                std::sort(taken.begin(), taken.end());
            };
            if (!meanwhile) takeAll();
            std::string path = NewScreenshotPath(dir.string(), When, s.extension);
            const std::string named = path;
            std::string error;
            EXPECT_FALSE(s.save(
                path,
                [&] {
                    if (meanwhile) takeAll();
                },
                error));
            EXPECT_EQ(
                error.rfind(std::string("cannot write the ") + s.what + " " + named + ": ", 0), 0u)
                << error;
            EXPECT_EQ(error.find('\n'), std::string::npos) << error;
            EXPECT_EQ(Victim(), "outside the directory");
            for (int n = 1; n <= 99; n += 2)
                EXPECT_EQ(Contents(File(Numbered(n, s.extension).c_str())),
                          "older " + std::to_string(n));
            EXPECT_EQ(Names(), taken) << "nothing replaced, nothing left beside";
            fs::remove_all(dir);
            fs::create_directories(dir);
        }
}

TEST_F(Screenshot_, AHeadlessRunLeavesItsLastScreenWhenAskedTo) {
    // The crystal program ends by itself when memory is short, after its
    // message in red on row 3.
    const std::string program = std::string(std::getenv("VPC_DISK")) + "/FROSTLIN.EXE";
    const std::string path = File("last.png");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        setenv("VPC_DISPLAY", "headless", 1);
        setenv("VPC_MEMORY", "0", 1);
        setenv("VPC_SCREENSHOT", path.c_str(), 1);
        unsetenv("VPC_MACHINE_FD");
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    const Picture p = ReadPng(path);
    ASSERT_EQ(p.width, 640u);
    int red = 0;
    for (int y = 2 * 14; y < 3 * 14; ++y)
        for (int x = 0; x < 640; ++x)
            red += p.At(x, y) == 0xAA0000u;
    EXPECT_GT(red, 100);
}

// The probe program, started with no display asked for and no terminal, so
// headless, with its last screen to go to a screenshot.
class HeadlessProbe {
  public:
    // Started and ready; false when it could not be.
    bool Start(const std::string& screenshot, const std::string& recording = "") {
        int out[2], errors[2];
        if (pipe(out) != 0 || pipe(errors) != 0) return false;
        pid_ = fork();
        if (pid_ < 0) return false;
        if (pid_ == 0) {
            unsetenv("VPC_DISPLAY");
            unsetenv("DISPLAY");
            unsetenv("WAYLAND_DISPLAY");
            unsetenv("VPC_MACHINE_FD");
            setenv("VPC_SCREENSHOT", screenshot.c_str(), 1);
            if (!recording.empty()) setenv("VPC_RECORD", recording.c_str(), 1);
            setenv("PROBE_SAYS_READY", "1", 1);
            const int null = open("/dev/null", O_RDONLY);
            dup2(null, 0);
            dup2(out[1], 1);
            dup2(errors[1], 2);
            execl(VPC_PROBE, VPC_PROBE, static_cast<char*>(nullptr));
            _exit(127);
        }
        close(out[1]);
        close(errors[1]);
        out_ = out[0];
        errors_ = errors[0];
        char ready[64] = {};
        return read(out_, ready, sizeof ready - 1) > 0 && std::string(ready) == "probe ready\n";
    }

    // Sends SIGTERM and waits for the end, but not for ever: a run that
    // hangs is killed, and ended says whether it ended by itself. Returns
    // what it wrote to standard error.
    std::string Terminate(int& status, bool& ended) {
        kill(pid_, SIGTERM);
        pid_t gone = 0;
        for (int tenths = 0; tenths < 200 && (gone = waitpid(pid_, &status, WNOHANG)) == 0;
             ++tenths)
            usleep(100000);
        ended = gone == pid_;
        if (!ended) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
        }
        std::string said;
        char buffer[512];
        for (ssize_t n; (n = read(errors_, buffer, sizeof buffer)) > 0;)
            said.append(buffer, static_cast<std::size_t>(n));
        close(out_);
        close(errors_);
        return said;
    }

  private:
    pid_t pid_ = -1;
    int out_ = -1, errors_ = -1;
};

// Killed, a headless run still leaves its last screen: the picture is made
// after the handler, on the way out, and the run still ends by the signal.
// Started with no display asked for and no terminal, it says what it chose.
TEST_F(Screenshot_, AHeadlessRunEndedByASignalStillLeavesItsLastScreen) {
    const std::string path = File("killed.png");
    HeadlessProbe probe;
    ASSERT_TRUE(probe.Start(path));
    int status = 0;
    bool ended = false;
    const std::string said = probe.Terminate(status, ended);
    ASSERT_TRUE(ended);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    EXPECT_NE(said.find("running headless"), std::string::npos) << said;
    EXPECT_NE(said.find("standard input and output are not a terminal"), std::string::npos) << said;
    EXPECT_NE(said.find("VPC_DISPLAY="), std::string::npos) << "how to choose another" << said;
    const Picture p = ReadPng(path);
    ASSERT_EQ(p.width, 640u) << "the screenshot was written";
    EXPECT_EQ(p.At(600, 300), TextColourRgb(1)) << "the probe's blue screen";
}

// Killed, a recorded run still completes its recording: the last frame is
// the screen it ended on, and the file is in place.
TEST_F(Screenshot_, ARunEndedByASignalLeavesItsRecordingComplete) {
    const std::string picture = File("killed.png"), recording = File("killed.gif");
    HeadlessProbe probe;
    ASSERT_TRUE(probe.Start(picture, recording));
    usleep(100000);
    int status = 0;
    bool ended = false;
    probe.Terminate(status, ended);
    ASSERT_TRUE(ended);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
    const GifMovie movie = ReadGif(recording);
    ASSERT_EQ(movie.error, "");
    ASSERT_FALSE(movie.frames.empty());
    EXPECT_EQ(movie.height, 480) << "4:3 unless asked otherwise";
    EXPECT_EQ(movie.frames.back().picture[300 * 640 + 600], TextColourRgb(1))
        << "the probe's blue screen";
    EXPECT_GE(movie.TotalCs(), 10) << "it stood from the start to the signal";
}

// At 4:3 (on request for a screenshot, by default for a recording) the rows
// repeat as the window's whole-pixel scale repeats them: row y of 480 shows
// the machine's row y*350/480.
TEST_F(Screenshot_, AtFourByThreeEachRowShowsTheMachinesRowItCovers) {
    int16_t driver = DetectDriver, mode = 0;
    OpenGraphics(driver, mode);
    ASSERT_EQ(GraphicsError(), GraphicsOk);
    for (int16_t y = 0; y < GraphicsHeight; ++y) {
        SetDrawColor(static_cast<uint16_t>(y % 16));
        DrawLine(0, y, 639, y);
    }
    const std::vector<uint32_t> machine = RenderScreen(TheMachine());
    TheMachine().settings.screenshotAspect = PictureAspect::FourByThree;
    const std::string path = File("tall.png");
    std::string error;
    ASSERT_TRUE(WriteScreenshot(path, error)) << error;
    const Picture p = ReadPng(path);
    ASSERT_EQ(p.width, 640u);
    ASSERT_EQ(p.height, 480u);
    const std::string recording = File("tall.gif");
    ASSERT_TRUE(StartRecording(recording, MachineSettings{}, error)) << error;
    std::string saved;
    ASSERT_TRUE(StopRecording(saved, error)) << error;
    const GifMovie movie = ReadGif(recording);
    ASSERT_EQ(movie.error, "");
    ASSERT_EQ(movie.width, 640);
    ASSERT_EQ(movie.height, 480);
    const std::vector<uint32_t>& recorded = movie.frames.back().picture;
    for (int y = 0; y < 480; ++y) {
        const uint32_t row = machine[static_cast<size_t>(y * 350 / 480) * 640 + 320];
        ASSERT_EQ(p.At(320, y), row) << "row " << y;
        ASSERT_EQ(recorded[static_cast<size_t>(y) * 640 + 320], row) << "row " << y;
    }
}

// A named pipe that nobody reads as the picture's place: the end does not
// wait for a reader; the picture fails in one line and the run still ends
// by its signal.
TEST_F(Screenshot_, APipeWithoutAReaderIsAFailedScreenshotAndTheEndGoesOn) {
    const std::string path = File("screen.fifo");
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    HeadlessProbe probe;
    ASSERT_TRUE(probe.Start(path));
    int status = 0;
    bool ended = false;
    const std::string said = probe.Terminate(status, ended);
    EXPECT_TRUE(ended) << "the end waited for a reader";
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
    const std::string line =
        "vpc: cannot write the screenshot " + path + ": nothing reads the pipe\n";
    EXPECT_NE(said.find(line), std::string::npos) << said;
    EXPECT_TRUE(fs::is_fifo(path)) << "the pipe is never replaced";
}

// A reader that goes away part way through the picture: a failed screenshot
// said in its message, never a program killed by SIGPIPE at its end.
TEST_F(Screenshot_, AReaderThatLeavesPartWayIsAFailedScreenshot) {
    int16_t driver = DetectDriver, mode = 0;
    OpenGraphics(driver, mode);
    ASSERT_EQ(GraphicsError(), GraphicsOk);
    // Noise packs badly, so the picture is bigger than the pipe holds.
    uint32_t noise = 1;
    for (int y = 0; y < GraphicsHeight; ++y)
        for (int x = 0; x < GraphicsWidth; ++x) {
            noise = noise * 1103515245 + 12345;
            PlotPixel(x, y, (noise >> 16) & 15);
        }
    const std::string path = File("screen.fifo");
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    // The reader is there before the writer comes, and waits for the
    // picture's first bytes: a pipe no one has opened to write reads as
    // ended, so the test holds it open for writing too.
    const int reader = open(path.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    const int holder = open(path.c_str(), O_WRONLY);
    ASSERT_GE(holder, 0);
    fcntl(reader, F_SETFL, 0);
    const pid_t writer = fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        close(reader);
        close(holder);
        signal(SIGPIPE, SIG_DFL);
        std::string error;
        const bool written = WriteScreenshot(path, error);
        _exit(!written && error.find("Broken pipe") != std::string::npos ? 0 : 3);
    }
    char start[100];
    EXPECT_EQ(read(reader, start, sizeof start), static_cast<ssize_t>(sizeof start));
    close(reader);
    close(holder);
    int status = 0;
    ASSERT_EQ(waitpid(writer, &status, 0), writer);
    EXPECT_FALSE(WIFSIGNALED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the failure is said";
}

} // namespace
