// Measures, never asserts, how long a program start from Tessarin takes as
// the user sees it, on a headless machine hosting the real TESSARIN.EXE:
//   start   from the key that chooses Caromy in the Run menu to the
//           stand-in's first complete screen;
//   return  from the key that ends the stand-in to Tessarin's screen, whole
//           again.
// Between the two it watches every screen it can catch and counts the starts
// and returns in which it saw a wholly blank screen (a frame a user would see
// flicker; the "Loading" line is not blank) or a screen that is none of
// Tessarin's, the "Loading" line and the child's (the child drawing).
//   launchbench [STARTS] [paced]   (default 50 starts, unthrottled)
// Ends with the lines
//   launch_start_ms median=M p90=P max=X
//   launch_return_ms median=M p90=P max=X
//   launch_blank_frames start=N return=N on_black=N longest_ms=T
//   launch_partial_frames start=N return=N longest_ms=T
// (N of STARTS each way; on_black: blank and black, so not the child's own
// blue clear; T the longest time such screens stood in one start or return)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/keys.h"
#include "platform/driver/driver.h"
#include "platform/machine/keyboard.h"
#include "platform/machine/machine.h"
#include "testkit/testing.h"

namespace {

using Clock = std::chrono::steady_clock;

bool paced = false;

void BenchMachine(MachineSettings& s) {
    if (paced) {
        s.speedMax = false;
        s.speed = 1.0;
    }
}

const std::string StandInLine = "CAROMY is not on this copy of the disk.";

enum class Frame { Menu, PullDown, Loading, Child, Blank, Other };

std::string menuScreen, pullDownScreen;

// The "Loading" line alone on a clear screen, built once: the watcher polls
// as fast as it can to catch short frames.
const std::string& LoadingScreen() {
    static const std::string screen = [] {
        std::string loading = "       Loading Caromy. . . ";
        loading.resize(80, ' ');
        std::string text = loading;
        for (int row = 2; row <= 25; ++row)
            text += "\n" + std::string(80, ' ');
        return text;
    }();
    return screen;
}

Frame Classify() {
    const std::string screen = ScreenDump();
    if (screen == menuScreen) return Frame::Menu;
    if (screen == pullDownScreen) return Frame::PullDown;
    if (screen.find_first_not_of(" \n") == std::string::npos) return Frame::Blank;
    // The child's screen is complete once its last line is there.
    if (ScreenText(20, 11, static_cast<int>(StandInLine.size())) == StandInLine &&
        ScreenText(27, 13, 25) == "Press any key to go back.")
        return Frame::Child;
    return screen == LoadingScreen() ? Frame::Loading : Frame::Other;
}

struct Watch {
    double ms = 0;
    bool sawBlank = false;
    bool sawOther = false;
    double blankMs = 0, otherMs = 0; // how long such screens stood, in all
    uint8_t blankAttribute = 0;
};

// Polls the screen until it shows the wanted frame; notes any stranger seen.
bool WaitFor(ProgramRun& run, Frame wanted, Clock::time_point t0, Watch& watch) {
    const auto deadline = t0 + std::chrono::seconds(20);
    auto last = Clock::now();
    for (;;) {
        const Frame f = Classify();
        const auto now = Clock::now();
        const double since = std::chrono::duration<double, std::milli>(now - last).count();
        last = now;
        if (f == wanted) {
            watch.ms = std::chrono::duration<double, std::milli>(now - t0).count();
            return true;
        }
        if (f == Frame::Blank) {
            watch.sawBlank = true;
            watch.blankMs += since;
            watch.blankAttribute = ScreenAttribute(1, 1);
        }
        if (f == Frame::Other) {
            watch.sawOther = true;
            watch.otherMs += since;
        }
        if (Clock::now() > deadline || !ProgramRunning(run)) return false;
    }
}

void Report(const char* name, std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    const auto at = [&](double q) { return ms[std::min(ms.size() - 1, size_t(q * ms.size()))]; };
    std::printf("%s median=%.2f p90=%.2f max=%.2f\n", name, at(0.5), at(0.9), ms.back());
}

} // namespace

int main(int argc, char** argv) {
    int starts = 50;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "paced") == 0)
            paced = true;
        else
            starts = std::max(1, std::atoi(argv[i]));
    }
    setenv("VPC_DISPLAY", "headless", 0);
    setenv("VPC_SPEED", "max", 0);
    setenv("VPC_DISK", BuildDiskDirectory(), 0);
    setenv("VPC_PRINTER", "off", 0);

    ProgramRun run;
    if (!StartProgramRun(run, "TESSARIN.EXE", BenchMachine)) {
        std::fprintf(stderr, "launchbench: %s\n", run.error.c_str());
        return 1;
    }
    if (!WaitForText(run, 8, 1, "File", 20000)) {
        std::fprintf(stderr, "launchbench: Tessarin's menu never came\n");
        return 1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    menuScreen = ScreenDump();
    // The Run menu open on Caromy: Enter is then the choice alone.
    PushKey(KeyWordForCharacter('R'));
    for (int i = 0; i < 2; ++i)
        PushKey(ExtendedKeyWord(ScanDown));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    pullDownScreen = ScreenDump();

    std::vector<double> startMs, returnMs;
    int blankStarts = 0, blankReturns = 0, otherStarts = 0, otherReturns = 0;
    double blankLongest = 0, otherLongest = 0;
    int blankOnBlack = 0;
    for (int i = 0; i < starts; ++i) {
        Watch start, back, reopened;
        const auto chosen = Clock::now();
        PushKey(KeyWordForCharacter(KeyEnter));
        if (!WaitFor(run, Frame::Child, chosen, start)) {
            std::fprintf(stderr, "launchbench: the stand-in's screen never came\n");
            return 1;
        }
        const auto ended = Clock::now();
        PushKey(KeyWordForCharacter('x'));
        if (!WaitFor(run, Frame::Menu, ended, back)) {
            std::fprintf(stderr, "launchbench: Tessarin's screen never came back\n");
            return 1;
        }
        // The bar starts again at Run; Enter opens it on Caromy again.
        PushKey(KeyWordForCharacter(KeyEnter));
        if (!WaitFor(run, Frame::PullDown, Clock::now(), reopened)) {
            std::fprintf(stderr, "launchbench: the Run menu did not open again\n");
            return 1;
        }
        startMs.push_back(start.ms);
        returnMs.push_back(back.ms);
        blankStarts += start.sawBlank;
        blankOnBlack += start.sawBlank && (start.blankAttribute & 0x70) == 0;
        blankLongest = std::max({blankLongest, start.blankMs, back.blankMs});
        otherLongest = std::max({otherLongest, start.otherMs, back.otherMs});
        blankReturns += back.sawBlank;
        otherStarts += start.sawOther;
        otherReturns += back.sawOther;
    }
    PushKey(KeyWordForCharacter(KeyEsc));
    StopProgramRun(run);
    std::printf("launchbench: %d starts of CAROMY.EXE from Tessarin's Run menu, %s\n", starts,
                paced ? "at the period speed" : "unthrottled");
    Report("launch_start_ms", startMs);
    Report("launch_return_ms", returnMs);
    std::printf("launch_blank_frames start=%d return=%d on_black=%d longest_ms=%.3f\n", blankStarts,
                blankReturns, blankOnBlack, blankLongest);
    std::printf("launch_partial_frames start=%d return=%d longest_ms=%.3f\n", otherStarts,
                otherReturns, otherLongest);
    return 0;
}
