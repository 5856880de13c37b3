/*
 * Measures the delay from a key to the next frame showing a change, and writes it with the
 * window's other figures. TraceKey starts a measurement, TraceChangeShown ends it, and
 * WriteWindowTrace sums up the list; an empty path keeps the list empty and writes no file.
 */
#include "platform/display/window/inner/trace.h"

#include <time.h>

#include <algorithm>
#include <cstdio>

namespace {

double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

} // namespace

// While one key waits, further keys do not restart the clock, so a burst counts once, from its
// first key.
void TraceKey(WindowTrace& trace, std::chrono::steady_clock::time_point now) {
    // The delays are kept only for a trace that was asked for: a session of
    // typing would otherwise grow the list without end.
    if (trace.keyWaiting || trace.path.empty()) return;
    trace.keyWaiting = true;
    trace.keyTime = now;
}

// The first change shown ends the wait, whether or not the key caused it.
void TraceChangeShown(WindowTrace& trace) {
    if (!trace.keyWaiting) return;
    const std::chrono::duration<double, std::milli> delay =
        std::chrono::steady_clock::now() - trace.keyTime;
    trace.keyToFrameMs.push_back(delay.count());
    trace.keyWaiting = false;
}

void WriteWindowTrace(const WindowTrace& trace) {
    if (trace.path.empty()) return;
    // Taken before the file is opened, so writing it is not counted.
    const double cpuSeconds = ThreadCpuSeconds();
    FILE* out = std::fopen(trace.path.c_str(), "w");
    if (!out) return;
    std::vector<double> delays = trace.keyToFrameMs;
    std::sort(delays.begin(), delays.end());
    // For an even count this is the upper middle one: of 10, 20, 30 and 40 it takes 30.
    const double median = delays.empty() ? 0 : delays[delays.size() / 2];
    const double worst = delays.empty() ? 0 : delays.back();
    std::fprintf(out, "window_frames_presented %llu\n",
                 static_cast<unsigned long long>(trace.framesPresented));
    std::fprintf(out, "window_looks %llu\n", static_cast<unsigned long long>(trace.looks));
    std::fprintf(out, "window_software_renderer %d\n", trace.softwareRenderer ? 1 : 0);
    std::fprintf(out, "window_width %d\nwindow_height %d\n", trace.width, trace.height);
    std::fprintf(out, "window_thread_cpu_seconds %.4f\n", cpuSeconds);
    std::fprintf(out, "window_keys_traced %zu\n", delays.size());
    std::fprintf(out, "window_key_to_frame_ms_median %.2f\n", median);
    std::fprintf(out, "window_key_to_frame_ms_max %.2f\n", worst);
    std::fclose(out);
}
