// Recordings as a viewer plays them: read back with giflib's decoder and
// held against the screens the run showed.
#include "platform/display/inner/recording.h"

#include <gif_lib.h>

#include "platform/display/inner/gif_stream.h"
#include "platform/display/recorder.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/adapter_look.h"
#include "platform/base/keys.h"
#include "platform/display/screenshot.h"
#include "platform/driver/driver.h"
#include "platform/machine/keyboard.h"
#include "platform/machine/screen_reading.h"
#include "platform/video/graphics.h"
#include "testkit/gif_reading.h"
#include "testkit/testing.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int Patience = 20000;

std::vector<uint32_t> Picture(uint32_t background) {
    return std::vector<uint32_t>(static_cast<size_t>(GraphicsWidth) * GraphicsHeight, background);
}

void Paint(std::vector<uint32_t>& picture, int left, int top, int width, int height,
           uint32_t colour) {
    for (int y = top; y < top + height; ++y)
        for (int x = left; x < left + width; ++x)
            picture[static_cast<size_t>(y) * GraphicsWidth + x] = colour;
}

std::vector<uint32_t> ScreenNow() {
    const ScreenReading reading;
    return RenderScreen(TheMachine());
}

void Sleep(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// How the tests record: every change as it comes, unless a case says otherwise.
MachineSettings Recorded(PictureAspect aspect, double minutes = 10) {
    MachineSettings s;
    s.recordAspect = aspect;
    s.recordMinutes = minutes;
    s.recordKilobytesPerMinute = 0;
    return s;
}

std::string Contents(const std::string& path) {
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class Recording_ : public ::testing::Test {
  protected:
    void SetUp() override {
        StartTestMachine();
        dir = fs::temp_directory_path() / ("recording_test." + std::to_string(getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override {
        std::string path, error;
        StopRecording(path, error);
        fs::remove_all(dir);
    }
    std::string File(const char* name) const { return (dir / name).string(); }
    int FilesInDirectory() const {
        int files = 0;
        for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir))
            ++files;
        return files;
    }
    // A recording into the test's directory made while during runs, read back.
    GifMovie RecordWhile(const char* name, const MachineSettings& settings,
                         const std::function<void()>& during) {
        const std::string path = File(name);
        std::string error, saved;
        EXPECT_TRUE(StartRecording(path, settings, error)) << error;
        during();
        EXPECT_TRUE(StopRecording(saved, error)) << error;
        EXPECT_EQ(saved, path);
        return ReadGif(path);
    }
    void OpenTheGraphicsScreen() {
        int16_t driver = DetectDriver, mode = 0;
        OpenGraphics(driver, mode);
        ASSERT_EQ(GraphicsError(), GraphicsOk);
    }
    fs::path dir;
};

// Each frame stands until the next change: a picture as the last one is no
// frame, a frame stores only the rectangle that changed, and the delays,
// rounded as the times are, add up to the recording's length.
TEST_F(Recording_, EachChangeIsAFrameOfItsRectangleStandingUntilTheNext) {
    const std::string path = File("frames.gif");
    GifRecording r;
    std::string error;
    ASSERT_TRUE(BeginRecording(r, path, GraphicsWidth, GraphicsHeight, error)) << error;
    std::vector<uint32_t> black = Picture(0), red = black, redAndBlue;
    Paint(red, 100, 50, 3, 2, 0xAA0000);
    redAndBlue = red;
    Paint(redAndBlue, 600, 300, 1, 1, 0x5555FF);
    RecordPicture(r, black.data(), 0);
    RecordPicture(r, red.data(), 25);
    RecordPicture(r, red.data(), 40);
    RecordPicture(r, redAndBlue.data(), 83);
    ASSERT_TRUE(FinishRecording(r, 1000, error)) << error;

    const GifMovie movie = ReadGif(path);
    ASSERT_EQ(movie.error, "");
    EXPECT_EQ(movie.width, 640);
    EXPECT_EQ(movie.height, 350);
    EXPECT_TRUE(movie.loops);
    ASSERT_EQ(movie.frames.size(), 3u);
    EXPECT_EQ(movie.frames[0].picture, black);
    EXPECT_EQ(movie.frames[1].picture, red);
    EXPECT_EQ(movie.frames[2].picture, redAndBlue);
    struct Expected {
        int left, top, width, height, delayCs;
    };
    const Expected expected[] = {{0, 0, 640, 350, 2}, {100, 50, 3, 2, 6}, {600, 300, 1, 1, 92}};
    for (size_t i = 0; i < 3; ++i) {
        const GifFrame& f = movie.frames[i];
        EXPECT_EQ(f.left, expected[i].left) << "frame " << i;
        EXPECT_EQ(f.top, expected[i].top) << "frame " << i;
        EXPECT_EQ(f.width, expected[i].width) << "frame " << i;
        EXPECT_EQ(f.height, expected[i].height) << "frame " << i;
        EXPECT_EQ(f.delayCs, expected[i].delayCs) << "frame " << i;
        EXPECT_LE(f.colours, 16) << "frame " << i;
    }
    EXPECT_EQ(movie.TotalCs(), 100);
}

// The encoder is the page's too, so it is held against giflib's own: for
// frames of every palette size and of noise that fills the string table
// again and again, the bytes are the ones giflib's encoder writes.
std::vector<uint8_t> GiflibFrames(const std::vector<std::vector<uint8_t>>& frames, int width,
                                  int height, const std::vector<int>& colours) {
    std::vector<uint8_t> out;
    int code = 0;
    GifFileType* gif = EGifOpen(
        &out,
        [](GifFileType* g, const GifByteType* bytes, int length) {
            auto* o = static_cast<std::vector<uint8_t>*>(g->UserData);
            o->insert(o->end(), bytes, bytes + length);
            return length;
        },
        &code);
    EGifSetGifVersion(gif, true);
    static const GifByteType loop[] = {1, 0, 0};
    EGifPutScreenDesc(gif, width, height, 8, 0, nullptr);
    EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE);
    EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0");
    EGifPutExtensionBlock(gif, 3, loop);
    EGifPutExtensionTrailer(gif);
    for (size_t i = 0; i < frames.size(); ++i) {
        GraphicsControlBlock control{};
        control.DisposalMode = DISPOSE_DO_NOT;
        control.DelayTime = static_cast<int>(i) + 1;
        control.TransparentColor = i == 0 ? -1 : 0;
        GifByteType extension[4];
        EGifGCBToExtension(&control, extension);
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, extension);
        int bits = 1;
        while ((1 << bits) < colours[i])
            ++bits;
        std::vector<GifColorType> map(static_cast<size_t>(1) << bits);
        for (int c = 0; c < colours[i]; ++c)
            map[static_cast<size_t>(c)] = {static_cast<GifByteType>(c * 7),
                                           static_cast<GifByteType>(c),
                                           static_cast<GifByteType>(255 - c)};
        ColorMapObject* object = GifMakeMapObject(1 << bits, map.data());
        EGifPutImageDesc(gif, 0, 0, width, height, false, object);
        for (int y = 0; y < height; ++y)
            EGifPutLine(gif, const_cast<uint8_t*>(&frames[i][static_cast<size_t>(y) * width]),
                        width);
        GifFreeMapObject(object);
    }
    EGifCloseFile(gif, &code);
    return out;
}

TEST(GifStream, IsGiflibsEncodingByteForByte) {
    constexpr int width = 320, height = 200;
    std::vector<std::vector<uint8_t>> frames;
    std::vector<int> colours;
    uint32_t seed = 12345;
    const auto random = [&seed] { return seed = seed * 1103515245 + 12345, seed >> 16; };
    for (const int count : {2, 3, 16, 17, 256, 16, 2}) {
        std::vector<uint8_t> frame(static_cast<size_t>(width) * height);
        for (size_t i = 0; i < frame.size(); ++i) // runs, noise, and in the last a plain field
            frame[i] = count == 16 && colours.size() > 3 ? static_cast<uint8_t>(i / 997 % count)
                       : frames.size() == 6              ? 1
                                                         : static_cast<uint8_t>(random() % count);
        frames.push_back(frame);
        colours.push_back(count);
    }
    std::vector<uint8_t> ours;
    AppendGifHead(ours, width, height);
    for (size_t i = 0; i < frames.size(); ++i) {
        std::vector<uint32_t> palette;
        for (int c = 0; c < colours[i]; ++c)
            palette.push_back(static_cast<uint32_t>(c * 7 % 256) << 16 |
                              static_cast<uint32_t>(c) << 8 | static_cast<uint32_t>(255 - c));
        AppendGifControl(ours, static_cast<int>(i) + 1, i == 0 ? -1 : 0);
        AppendGifImage(ours, 0, 0, width, height, frames[i].data(), palette);
    }
    AppendGifTrailer(ours);
    const std::vector<uint8_t> theirs = GiflibFrames(frames, width, height, colours);
    ASSERT_EQ(ours.size(), theirs.size());
    const auto differ = std::mismatch(ours.begin(), ours.end(), theirs.begin());
    EXPECT_EQ(differ.first, ours.end())
        << "from byte " << (differ.first - ours.begin()) << ": " << int(*differ.first)
        << " where giflib's is " << int(*differ.second);
}

// The page's recording, made in memory, is the file's byte for byte.
TEST_F(Recording_, AMemoryRecordingIsTheFilesBytes) {
    const std::string path = File("memory.gif");
    GifRecording file, memory;
    std::string error;
    ASSERT_TRUE(BeginRecording(file, path, GraphicsWidth, GraphicsHeight, error)) << error;
    BeginMemoryRecording(memory, GraphicsWidth, GraphicsHeight);
    std::vector<uint32_t> picture = Picture(0);
    for (int i = 0; i < 5; ++i) {
        Paint(picture, 10 * i, 5 * i, 30, 20, 0x55FF55 * static_cast<uint32_t>(i % 2));
        RecordPicture(file, picture.data(), i * 40);
        RecordPicture(memory, picture.data(), i * 40);
    }
    ASSERT_TRUE(FinishRecording(file, 700, error)) << error;
    ASSERT_TRUE(EndGifStream(memory, 700));
    const std::string bytes = Contents(path);
    EXPECT_EQ(std::string(memory.memory.begin(), memory.memory.end()), bytes);
}

// A full disk part way (a file size limit stands in for it): the recording
// fails in a message naming the file, and the file there before is as it
// was, with nothing left beside it. A device or a pipe is no place for it.
TEST_F(Recording_, AFailedWriteKeepsWhatWasThere) {
    const std::string path = File("kept.gif");
    std::ofstream(path) << "the recording from before";
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        rlimit limit{2000, 2000};
        setrlimit(RLIMIT_FSIZE, &limit);
        signal(SIGXFSZ, SIG_IGN);
        GifRecording r;
        std::string error;
        if (!BeginRecording(r, path, GraphicsWidth, GraphicsHeight, error)) _exit(2);
        for (int i = 0; i < 50; ++i) {
            std::vector<uint32_t> picture = Picture(0);
            for (int x = 0; x < GraphicsWidth; x += 2)
                Paint(picture, x, (i * 7) % 300, 1, 40, TextColourRgb(1 + (x / 2 + i) % 15));
            RecordPicture(r, picture.data(), i * 20);
        }
        const bool finished = FinishRecording(r, 1000, error);
        _exit(!finished && error.find(path) != std::string::npos ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the failure is reported";
    EXPECT_EQ(Contents(path), "the recording from before");
    EXPECT_EQ(FilesInDirectory(), 1) << "no temporary file left behind";

    GifRecording r;
    std::string error;
    EXPECT_FALSE(BeginRecording(r, "/dev/null", GraphicsWidth, GraphicsHeight, error));
    EXPECT_NE(error.find("/dev/null"), std::string::npos) << error;
    EXPECT_FALSE(BeginRecording(r, File("no such directory/x.gif"), 640, 350, error));
    EXPECT_NE(error.find("no such directory"), std::string::npos) << error;
}

// A recording killed outright (SIGKILL, no exit hook) leaves its hidden
// file; the next start in that directory sweeps it, once its maker is gone
// and never while it still records.
TEST_F(Recording_, AKilledRecordingsHiddenFileIsSweptByTheNextStart) {
    const auto hidden = [&] {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir))
            if (entry.path().filename().string()[0] == '.')
                names.push_back(entry.path().filename().string());
        return names;
    };
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    struct Maker {
        pid_t pid = fork();
        ~Maker() { // a test that stops early leaves no recording waiting for ever
            if (pid > 0) kill(pid, SIGKILL);
            if (pid > 0) waitpid(pid, nullptr, 0);
        }
    } maker;
    ASSERT_GE(maker.pid, 0);
    if (maker.pid == 0) {
        GifRecording r;
        std::string error;
        if (!BeginRecording(r, File("killed.gif"), GraphicsWidth, GraphicsHeight, error)) _exit(2);
        RecordPicture(r, Picture(0).data(), 0);
        (void)!write(ready[1], "r", 1);
        pause();
        _exit(0);
    }
    close(ready[1]);
    char said = 0;
    ASSERT_EQ(read(ready[0], &said, 1), 1);
    close(ready[0]);
    const std::vector<std::string> left = hidden();
    ASSERT_EQ(left.size(), 1u);

    std::string error, saved;
    ASSERT_TRUE(StartRecording(File("alive.gif"), Recorded(PictureAspect::Native), error)) << error;
    ASSERT_TRUE(StopRecording(saved, error)) << error;
    EXPECT_EQ(hidden(), left) << "a recording still being made is left alone";

    kill(maker.pid, SIGKILL);
    waitpid(maker.pid, nullptr, 0);
    maker.pid = -1;
    EXPECT_EQ(hidden(), left);
    ASSERT_TRUE(StartRecording(File("next.gif"), Recorded(PictureAspect::Native), error)) << error;
    const std::vector<std::string> during = hidden();
    ASSERT_TRUE(StopRecording(saved, error)) << error;
    ASSERT_EQ(during.size(), 1u);
    EXPECT_NE(during[0], left[0]) << "the killed one's is gone, the new one's is there";
    EXPECT_EQ(hidden(), std::vector<std::string>{});
    EXPECT_FALSE(fs::exists(File("killed.gif")));
    EXPECT_EQ(ReadGif(File("next.gif")).error, "");
}

// The recorder on the machine: the screens of the run at the moments they
// showed, the last frame the screen the run ended on, and delays that add
// up to the time between the start and the stop.
TEST_F(Recording_, TheRunsScreensAreFramesAndTheLastIsTheScreenItEndedOn) {
    OpenTheGraphicsScreen();
    const std::string path = File("run.gif");
    std::string error;
    const Clock::time_point before = Clock::now();
    ASSERT_TRUE(StartRecording(path, Recorded(PictureAspect::Native), error)) << error;
    const Clock::time_point started = Clock::now();
    std::vector<std::vector<uint32_t>> shown;
    for (int step = 0; step < 3; ++step) {
        SetDrawColor(static_cast<uint16_t>(9 + step));
        DrawLine(10, static_cast<int16_t>(20 + step * 30), 600, static_cast<int16_t>(300 - step));
        Sleep(150);
        shown.push_back(ScreenNow());
    }
    const Clock::time_point stopping = Clock::now();
    std::string saved;
    ASSERT_TRUE(StopRecording(saved, error)) << error;
    const Clock::time_point after = Clock::now();
    EXPECT_EQ(saved, path);
    EXPECT_FALSE(RecordingNow());

    const GifMovie movie = ReadGif(path);
    ASSERT_EQ(movie.error, "");
    ASSERT_GE(movie.frames.size(), 3u);
    size_t next = 0;
    for (const GifFrame& f : movie.frames)
        if (next < shown.size() && f.picture == shown[next]) ++next;
    EXPECT_EQ(next, shown.size()) << "every screen shown is a frame, in order";
    EXPECT_EQ(movie.frames.back().picture, ScreenNow());
    const auto cs = [](Clock::duration d) {
        return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(d).count() /
                                10);
    };
    EXPECT_GE(movie.TotalCs(), cs(stopping - started) - 1);
    EXPECT_LE(movie.TotalCs(), cs(after - before) + 2) << "within a look of the run";
}

// Blinking characters show and hide at the adapter's rate, as in the
// window: the frames alternate, each phase standing 16 frames of 60 Hz.
TEST_F(Recording_, BlinkingTextIsRecordedAsItBlinks) {
    uint8_t* cell = TextCell(1, 1);
    cell[0] = 'A';
    cell[1] = 0x8F;                    // blinking white on black
    TheMachine().cursorShape = 0x2000; // no cursor
    const GifMovie movie =
        RecordWhile("blink.gif", Recorded(PictureAspect::Native), [] { Sleep(1300); });
    ASSERT_EQ(movie.error, "");
    ASSERT_GE(movie.frames.size(), 4u);
    const auto letterShown = [](const GifFrame& f) {
        for (int y = 0; y < 14; ++y)
            for (int x = 0; x < 8; ++x)
                if (f.picture[static_cast<size_t>(y) * GraphicsWidth + x] != 0) return true;
        return false;
    };
    for (size_t i = 0; i < movie.frames.size(); ++i) {
        EXPECT_EQ(letterShown(movie.frames[i]), i % 2 == 0) << "frame " << i;
        if (i > 0 && i + 1 < movie.frames.size()) {
            EXPECT_GE(movie.frames[i].delayCs, 26) << "frame " << i;
            EXPECT_LE(movie.frames[i].delayCs, 30) << "frame " << i;
        }
    }
}

// A recording that reaches its length is completed there, says so once on
// standard error, and is no longer being made; its delays add up to the length.
TEST_F(Recording_, TheLengthEndsALongRecordingCleanly) {
    OpenTheGraphicsScreen();
    const std::string path = File("long.gif");
    std::string error;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(StartRecording(path, Recorded(PictureAspect::Native, 0.01), error))
        << error; // 600 ms
    for (int i = 0; i < 60; ++i) {
        SetDrawColor(static_cast<uint16_t>(1 + i % 15));
        DrawLine(0, static_cast<int16_t>(i * 5), 639, static_cast<int16_t>(i * 5));
        Sleep(20);
    }
    const bool stillRecording = RecordingNow();
    std::string saved;
    const bool stopped = StopRecording(saved, error);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(stillRecording);
    EXPECT_TRUE(stopped) << error;
    EXPECT_NE(said.find("VPC_RECORD_MINUTES"), std::string::npos) << said;
    EXPECT_NE(said.find(path), std::string::npos) << said;
    EXPECT_EQ(said.find('\n'), said.size() - 1) << "one line: " << said;
    const GifMovie movie = ReadGif(path);
    ASSERT_EQ(movie.error, "");
    EXPECT_EQ(movie.TotalCs(), 60);
    EXPECT_GT(movie.frames.size(), 5u);
}

// A screen that changes all over at every look is recorded as often as the
// budget pays for: each frame gathers the changes since the last, so the
// same run costs far fewer bytes than with every change, and the frames
// still end on the last screen with delays that add up to the run.
TEST_F(Recording_, AScreenChangingAllOverKeepsToTheBudget) {
    OpenTheGraphicsScreen();
    struct Run {
        uint32_t kilobytesPerMinute;
        double bytes = 0, seconds = 0;
        size_t frames = 0;
    };
    Run runs[] = {{0}, {120}}; // every change; 2000 bytes a second
    for (Run& run : runs) {
        MachineSettings budget = Recorded(PictureAspect::Native);
        budget.recordKilobytesPerMinute = run.kilobytesPerMinute;
        const GifMovie movie = RecordWhile("busy.gif", budget, [&run] {
            const Clock::time_point start = Clock::now();
            uint32_t noise = 1987;
            for (int i = 0; i < 100; ++i) {
                for (int dot = 0; dot < 100; ++dot) {
                    noise = noise * 1103515245u + 12345u;
                    PlotPixel(static_cast<int16_t>(noise % 640),
                              static_cast<int16_t>((noise >> 10) % 350),
                              static_cast<uint16_t>(noise >> 28));
                }
                Sleep(20);
            }
            run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
        });
        ASSERT_EQ(movie.error, "");
        run.bytes = static_cast<double>(fs::file_size(File("busy.gif")));
        run.frames = movie.frames.size();
        EXPECT_EQ(movie.frames.back().picture, ScreenNow());
        EXPECT_NEAR(movie.TotalCs(), run.seconds * 100, 5);
    }
    EXPECT_GT(runs[0].frames, 50u) << "every change, at every look";
    EXPECT_LT(runs[1].frames, runs[0].frames / 4);
    EXPECT_LT(runs[1].bytes, runs[0].bytes / 2);
}

// The recorder looks at the machine, not at a program: what a child Tessarin
// starts draws on the same machine and is in the recording.
TEST_F(Recording_, AChildsScreenIsInARecordingOfTessarin) {
    ProgramRun run;
    ASSERT_TRUE(StartProgramRun(run, "TESSARIN.EXE")) << run.error;
    const std::string path = File("tessarin.gif");
    std::string error;
    ASSERT_TRUE(StartRecording(path, Recorded(PictureAspect::Native), error)) << error;
    ASSERT_TRUE(WaitForText(run, 8, 1, "File", Patience)) << ScreenDump();
    // Each key once Tessarin reads: its menus drop a key typed before.
    for (char key : {'R', 'C'}) {
        ASSERT_TRUE(WaitUntilReadingKeys(Patience));
        PushKey(KeyWordForCharacter(key));
    }
    ASSERT_TRUE(WaitForText(run, 20, 11, "CAROMY is not on this copy of the disk.", Patience))
        << ScreenDump();
    Sleep(100);
    const std::vector<uint32_t> child = ScreenNow();
    ASSERT_TRUE(WaitUntilReadingKeys(Patience));
    PushKey(KeyWordForCharacter('x'));
    ASSERT_TRUE(WaitForText(run, 8, 1, "File", Patience));
    Sleep(100);
    StopProgramRun(run);
    std::string saved;
    ASSERT_TRUE(StopRecording(saved, error)) << error;

    const GifMovie movie = ReadGif(path);
    ASSERT_EQ(movie.error, "");
    // The child's line, row 11 from column 20, as the machine showed it.
    const auto showsTheChildsLine = [&child](const GifFrame& f) {
        for (int y = 10 * 14; y < 11 * 14; ++y)
            for (int x = 19 * 8; x < 58 * 8; ++x)
                if (f.picture[static_cast<size_t>(y) * 640 + x] !=
                    child[static_cast<size_t>(y) * 640 + x])
                    return false;
        return true;
    };
    EXPECT_TRUE(std::any_of(movie.frames.begin(), movie.frames.end(), showsTheChildsLine));
    EXPECT_FALSE(showsTheChildsLine(movie.frames.front())) << "Tessarin's screen came first";
}

} // namespace
