// recordbench: what a recording costs, measured on the disk's own programs.
//
//   recordbench [SECONDS] [frostlin|vortle|pace]...     (default: 60, all three)
//
// frostlin and vortle run the program file at the default pace (Frostlin
// growing figures, Vortle's AutoCycle) for SECONDS without a recording, then
// recorded at 640x350 and at 4:3, at the default budget of 800 KB a minute and
// without one (max), and print the bytes (and bytes a minute),
// the frames, the recorder thread's processor time and the program's own.
// pace grows default figures in this process, unthrottled and at the period
// speed, with and without a recording running beside them, and prints the
// generations grown a second.
// The recordings' frames can be looked at with: vpcrun --gif, then any viewer.
#include <dirent.h>
#include <gif_lib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "frostlin/flow.h"
#include "frostlin/frostlin.h"
#include "frostlin/growth.h"
#include "platform/base/keys.h"
#include "platform/display/recorder.h"
#include "platform/driver/driver.h"
#include "platform/machine/keyboard.h"
#include "platform/video/graphics.h"
#include "testkit/testing.h"

namespace {

using Clock = std::chrono::steady_clock;

// Processor seconds of a task (a process, or a thread of this one) from /proc.
double CpuSeconds(const std::string& statPath) {
    std::ifstream in(statPath);
    std::string line;
    std::getline(in, line);
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream rest(line.substr(close + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14) utime = std::stoull(field);
        if (i == 15) stime = std::stoull(field);
    }
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The recorder thread's processor seconds, while it runs.
double RecorderCpuSeconds() {
    DIR* tasks = opendir("/proc/self/task");
    if (tasks == nullptr) return 0;
    double seconds = 0;
    while (dirent* e = readdir(tasks)) {
        if (e->d_name[0] == '.') continue;
        const std::string task = std::string("/proc/self/task/") + e->d_name;
        std::ifstream comm(task + "/comm");
        std::string name;
        std::getline(comm, name);
        if (name == "vpc-recorder") seconds = CpuSeconds(task + "/stat");
    }
    closedir(tasks);
    return seconds;
}

int FramesIn(const std::string& path) {
    int code = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &code);
    if (gif == nullptr) return -1;
    const int frames = DGifSlurp(gif) == GIF_OK ? gif->ImageCount : -1;
    DGifCloseFile(gif, &code);
    return frames;
}

void PeriodPace(MachineSettings& s) {
    s.speedMax = false;
    s.speed = 1.0;
}

struct Program {
    const char* name;
    const char* file;
    void (*begin)(ProgramRun& run);
};

void BeginFrostlin(ProgramRun&) {
    PushKey(KeyWordForCharacter(' '));
}
void BeginAutoCycle(ProgramRun& run) {
    WaitForTextAnywhere(run, "CURRENT SETTINGS", 20000);
    PushKey(KeyWordForCharacter(KeyEnter));
    PushKey(KeyWordForCharacter('a'));
}

const Program programs[] = {{"frostlin", "FROSTLIN.EXE", BeginFrostlin},
                            {"vortle", "VORTLE.EXE", BeginAutoCycle}};

struct Way {
    const char* name;
    bool record;
    PictureAspect aspect;
    uint32_t kilobytesPerMinute;
};
const Way ways[] = {{"no recording", false, PictureAspect::Native, 0},
                    {"native", true, PictureAspect::Native, 800},
                    {"4:3", true, PictureAspect::FourByThree, 800},
                    {"native, max", true, PictureAspect::Native, 0},
                    {"4:3, max", true, PictureAspect::FourByThree, 0}};

MachineSettings RecordedAs(const Way& way) {
    MachineSettings s;
    s.recordAspect = way.aspect;
    s.recordKilobytesPerMinute = way.kilobytesPerMinute;
    s.recordMinutes = 1440;
    return s;
}

void MeasureProgram(const Program& p, int seconds) {
    for (const Way& way : ways) {
        ProgramRun run;
        if (!StartProgramRun(run, p.file, PeriodPace)) {
            std::fprintf(stderr, "recordbench: %s\n", run.error.c_str());
            std::exit(1);
        }
        const std::string path =
            "/tmp/recordbench-" + std::string(p.name) + "-" + std::to_string(getpid()) + ".gif";
        std::string error;
        if (way.record && !StartRecording(path, RecordedAs(way), error)) {
            std::fprintf(stderr, "recordbench: %s\n", error.c_str());
            std::exit(1);
        }
        p.begin(run);
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        const double programCpu = CpuSeconds("/proc/" + std::to_string(run.pid) + "/stat");
        const double recorderCpu = way.record ? RecorderCpuSeconds() : 0;
        std::string saved;
        if (way.record && !StopRecording(saved, error)) {
            std::fprintf(stderr, "recordbench: %s\n", error.c_str());
            std::exit(1);
        }
        StopProgramRun(run);
        if (!way.record) {
            std::printf("%-9s %-12s program %.2f s of CPU\n", p.name, way.name, programCpu);
            continue;
        }
        std::ifstream file(path, std::ios::binary | std::ios::ate);
        const double bytes = static_cast<double>(file.tellg());
        std::printf("%-9s %-12s %9.0f bytes (%7.0f a minute) %5d frames  recorder %.2f s of CPU "
                    "(%.1f%% of one)  program %.2f s of CPU\n",
                    p.name, way.name, bytes, bytes * 60 / seconds, FramesIn(path), recorderCpu,
                    100 * recorderCpu / seconds, programCpu);
        std::fflush(stdout);
        unlink(path.c_str());
    }
}

// Generations of default figures grown in this process, a second, until the
// time is up: a figure is many seconds at the pace, a generation a fraction.
double GenerationsPerSecond(double seconds) {
    const Clock::time_point start = Clock::now();
    const auto elapsed = [start] {
        return std::chrono::duration<double>(Clock::now() - start).count();
    };
    int64_t generations = 0;
    while (elapsed() < seconds) {
        NewFigure();
        while (Frostlin.figure.TipCount != Frostlin.settings.BranchLimit && elapsed() < seconds) {
            GrowGeneration();
            ++generations;
        }
        ReleaseFigure();
    }
    return static_cast<double>(generations) / elapsed();
}

void MeasurePace(int seconds) {
    for (bool period : {false, true}) {
        for (const Way& way : ways) {
            StartTestMachine(period ? PeriodPace : nullptr);
            Frostlin = FrostlinState{};
            SetDefaultSettings(Frostlin.settings);
            RegisterGraphicsDriver();
            RegisterSmallFont();
            OpenFigureScreen();
            const std::string path = "/tmp/recordbench-pace-" + std::to_string(getpid()) + ".gif";
            std::string error, saved;
            if (way.record && !StartRecording(path, RecordedAs(way), error)) {
                std::fprintf(stderr, "recordbench: %s\n", error.c_str());
                std::exit(1);
            }
            const double generations = GenerationsPerSecond(seconds);
            if (way.record) StopRecording(saved, error);
            unlink(path.c_str());
            std::printf("frostlin generations %-11s %-12s %.1f a second\n",
                        period ? "at the pace" : "unthrottled", way.name, generations);
            std::fflush(stdout);
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    int seconds = 60;
    std::vector<std::string> what;
    for (int i = 1; i < argc; ++i) {
        if (std::isdigit(static_cast<unsigned char>(argv[i][0])))
            seconds = std::max(1, std::atoi(argv[i]));
        else
            what.push_back(argv[i]);
    }
    if (what.empty()) what = {"frostlin", "vortle", "pace"};
    setenv("VPC_DISK", BuildDiskDirectory(), 0);
    setenv("VPC_PRINTER", "off", 0);
    // The same figures with and without a recording, so only the recording differs.
    setenv("VPC_SEED", "1987", 1);
    for (const std::string& w : what) {
        if (w == "pace") {
            MeasurePace(seconds);
            continue;
        }
        bool known = false;
        for (const Program& p : programs)
            if (w == p.name) {
                MeasureProgram(p, seconds);
                known = true;
            }
        if (!known) {
            std::fprintf(stderr, "usage: recordbench [SECONDS] [frostlin|vortle|pace]...\n");
            return 2;
        }
    }
    return 0;
}
