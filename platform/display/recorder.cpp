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

#include "platform/display/inner/recording_looks.h"
#include "platform/display/screenshot.h"

namespace {

using Clock = std::chrono::steady_clock;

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
    RecordingLooks looks;
    Clock::time_point start{}; // the recording's time 0
};

Recorder recorder;

void Record() {
    pthread_setname_np(pthread_self(), "vpc-recorder");
    Recorder& r = recorder;
    RecordingLooks& looks = r.looks;
    const Clock::time_point start = r.start;
    const auto sinceStart = [start] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    };
    bool atLength = false;
    std::unique_lock<std::mutex> held(r.lock);
    for (;;) {
        // The length ends the recording on time, a look put off by the budget or not.
        const int64_t due = std::min(looks.lookAt, looks.lengthMs);
        r.wake.wait_until(held, start + std::chrono::milliseconds(due),
                          [] { return recorder.stop; });
        if (r.stop) break;
        if (due >= looks.lengthMs) {
            atLength = true;
            break;
        }
        held.unlock();
        LookNow(looks);
        PlanNextLook(looks, sinceStart());
        held.lock();
    }
    held.unlock();
    const int64_t endMs = atLength ? looks.lengthMs : LastLook(looks, sinceStart());
    std::string error;
    const bool ok = FinishRecording(looks.gif, endMs, error);
    if (atLength)
        std::fprintf(stderr,
                     "vpc: the recording stopped at its length of %g minutes "
                     "(VPC_RECORD_MINUTES)%s %s\n",
                     static_cast<double>(looks.lengthMs) / 60000.0, ok ? "; it is in" : ":",
                     ok ? looks.gif.path.c_str() : error.c_str());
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
        error = "cannot record into " + path + ": " + r.looks.gif.path + " is being recorded";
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
    if (!(newFile ? BeginNewRecording(r.looks.gif, path, GraphicsWidth, height, error)
                  : BeginRecording(r.looks.gif, path, GraphicsWidth, height, error)))
        return false;
    StartLooks(r.looks, settings);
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
    path = r.looks.gif.path;
    error = r.error;
    return r.ok;
}

bool RecordingNow() {
    std::lock_guard<std::mutex> held(recorder.lock);
    return recorder.started && !recorder.done && recorder.owner == getpid();
}
