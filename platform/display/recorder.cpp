#include "platform/display/recorder.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/display/inner/recording.h"
#include "platform/display/inner/window_compose.h"
#include "platform/display/screenshot.h"
#include "platform/machine/screen_reading.h"

namespace {

using Clock = std::chrono::steady_clock;

// Viewers show a delay under 2 hundredths as 10, so the screen is looked at
// no oftener than this; every delay is then at least one look long.
constexpr int64_t LookMs = 20;

// A screen that changes all over all the time (a crystal growing, Vortle's
// dots) makes megabytes a minute at every look: frames then come only as
// often as the budget pays for, each gathering the changes since the last.
// A burst (a new screen) may spend what the quiet time before it saved, up
// to five seconds of the budget.
constexpr int64_t BurstSeconds = 5;

struct Recorder {
    std::mutex stopping; // held by a stop from beginning to end: the thread is joined once
    std::mutex lock;     // guards the flags, and the thread's sleep
    std::condition_variable wake;
    std::thread thread;
    bool started = false; // a thread was started and not yet joined
    pid_t owner = 0;      // the process whose thread it is: a forked child has none
    bool exitHookInstalled = false;
    bool stop = false;
    bool done = false; // the thread has completed the file (stopped or at its length)
    bool ok = false;
    std::string error;

    // The thread's own from here on, until it is joined.
    GifRecording gif;
    PictureAspect aspect = PictureAspect::Native;
    Clock::time_point start{}; // the recording's time 0
    int64_t lengthMs = 0;
    int64_t bytesPerSecond = 0; // or none: every change as it comes
    std::unique_ptr<WindowScreen> screen;
    AdapterPhase phase;
    bool looked = false;
    std::vector<uint32_t> pixels = std::vector<uint32_t>(GraphicsWidth * GraphicsHeight);
};

Recorder recorder;

// The screen at atMs as the window would show it then.
void LookAtScreen(Recorder& r, int64_t atMs) {
    bool changed = false;
    {
        const ScreenReading reading; // the machine's screen, looked at while it changes
        changed = TakeWindowScreen(TheMachine(), *r.screen) || !r.looked;
    }
    r.looked = true;
    const AdapterPhase phase =
        AdapterPhaseAt(static_cast<uint64_t>(atMs) * AdapterFramesPerSecond / 1000);
    if (phase.blinkingShown != r.phase.blinkingShown || phase.cursorShown != r.phase.cursorShown) {
        r.phase = phase;
        if (ScreenBlinks(*r.screen)) changed = true;
    }
    if (!changed) return;
    ComposeWindowScreen(*r.screen, r.phase, r.pixels.data());
    if (r.aspect == PictureAspect::Native)
        RecordPicture(r.gif, r.pixels.data(), atMs);
    else
        RecordPicture(r.gif, AtAspect(r.pixels, r.aspect).data(), atMs);
}

void Record() {
    pthread_setname_np(pthread_self(), "vpc-recorder");
    Recorder& r = recorder;
    const Clock::time_point start = r.start;
    const auto sinceStart = [start] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    };
    int64_t lookAt = 0, lastLook = -LookMs;
    bool atLength = false;
    // Bytes the frames may still spend, in millibytes so every millisecond adds.
    const int64_t store = r.bytesPerSecond * BurstSeconds * 1000;
    int64_t credit = store, spent = 0;
    std::unique_lock<std::mutex> held(r.lock);
    for (;;) {
        // The length ends the recording on time, a look put off by the budget or not.
        const int64_t due = std::min(lookAt, r.lengthMs);
        r.wake.wait_until(held, start + std::chrono::milliseconds(due),
                          [] { return recorder.stop; });
        if (r.stop) break;
        if (due >= r.lengthMs) {
            atLength = true;
            break;
        }
        held.unlock();
        LookAtScreen(r, lookAt);
        credit = std::min(credit + (lookAt - lastLook) * r.bytesPerSecond, store);
        credit -= (RecordingBytes(r.gif) - spent) * 1000;
        spent = RecordingBytes(r.gif);
        lastLook = lookAt;
        // Looks the machine kept this thread from are skipped, not made up.
        int64_t next = std::max(lookAt + LookMs, (sinceStart() / LookMs + 1) * LookMs);
        if (credit < 0 && r.bytesPerSecond > 0)
            next = std::max(next, lookAt + -credit / r.bytesPerSecond);
        lookAt = next;
        held.lock();
    }
    held.unlock();
    int64_t endMs = r.lengthMs;
    if (!atLength) {
        // The screen as the run left it is the last frame; it stood at
        // least as long as a look.
        const int64_t last = std::max(sinceStart(), lastLook + LookMs);
        if (last < r.lengthMs) {
            LookAtScreen(r, last);
            endMs = std::min(std::max(sinceStart(), r.gif.pendingAtMs + LookMs), r.lengthMs);
        }
    }
    std::string error;
    const bool ok = FinishRecording(r.gif, endMs, error);
    if (atLength)
        std::fprintf(stderr,
                     "vpc: the recording stopped at its length of %g minutes "
                     "(VPC_RECORD_MINUTES)%s %s\n",
                     static_cast<double>(r.lengthMs) / 60000.0, ok ? "; it is in" : ":",
                     ok ? r.gif.path.c_str() : error.c_str());
    held.lock();
    r.done = true;
    r.ok = ok;
    r.error = error;
}

// The safety net for a way out that does not pass through the host's end:
// the recording is completed all the same, and no thread outlives main.
void StopRecordingAtExit() {
    std::string path, error;
    if (!StopRecording(path, error) && !error.empty())
        std::fprintf(stderr, "vpc: %s\n", error.c_str());
}

} // namespace

namespace {

bool Start(const std::string& path, const MachineSettings& settings, bool newFile,
           std::string& error) {
    Recorder& r = recorder;
    const std::lock_guard<std::mutex> one(r.stopping);
    std::unique_lock<std::mutex> held(r.lock);
    if (r.started && r.owner != getpid()) {
        error = "cannot record into " + path + ": the recording is its parent process's";
        return false;
    }
    if (r.started && !r.done) {
        error = "cannot record into " + path + ": " + r.gif.path + " is being recorded";
        return false;
    }
    if (r.started) {
        held.unlock();
        r.thread.join();
        held.lock();
        r.started = false;
    }
    if (!HaveMachine()) {
        error = "cannot record into " + path + ": there is no machine";
        return false;
    }
    const int height = PictureHeight(settings.recordAspect);
    if (!(newFile ? BeginNewRecording(r.gif, path, GraphicsWidth, height, error)
                  : BeginRecording(r.gif, path, GraphicsWidth, height, error)))
        return false;
    r.aspect = settings.recordAspect;
    r.lengthMs = static_cast<int64_t>(std::llround(settings.recordMinutes * 60000.0));
    r.bytesPerSecond = static_cast<int64_t>(settings.recordKilobytesPerMinute) * 1000 / 60;
    if (!r.screen) r.screen = std::make_unique<WindowScreen>();
    *r.screen = WindowScreen{};
    r.phase = AdapterPhase{};
    r.looked = false;
    r.stop = false;
    r.done = false;
    r.ok = false;
    r.error.clear();
    r.start = Clock::now();
    // The thread takes no signals: they are the program's and the host's.
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &before);
    r.thread = std::thread(Record);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    r.started = true;
    r.owner = getpid();
    if (!r.exitHookInstalled) r.exitHookInstalled = std::atexit(StopRecordingAtExit) == 0;
    return true;
}

} // namespace

bool StartRecording(const std::string& path, const MachineSettings& settings, std::string& error) {
    return Start(path, settings, false, error);
}

bool StartNewRecording(const std::string& path, const MachineSettings& settings,
                       std::string& error) {
    return Start(path, settings, true, error);
}

bool StopRecording(std::string& path, std::string& error) {
    Recorder& r = recorder;
    const std::lock_guard<std::mutex> one(r.stopping);
    std::unique_lock<std::mutex> held(r.lock);
    if (!r.started || r.owner != getpid()) return false;
    r.stop = true;
    r.wake.notify_all();
    held.unlock();
    r.thread.join();
    held.lock();
    r.started = false;
    path = r.gif.path;
    error = r.error;
    return r.ok;
}

bool RecordingNow() {
    std::lock_guard<std::mutex> held(recorder.lock);
    return recorder.started && !recorder.done && recorder.owner == getpid();
}
