// VPC_WINDOW_TRACE: what presenting cost, written to the file it names when
// the window closes (frames presented, looks at the machine, the window
// thread's CPU time, the delay from a key to the first frame that shows it).
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

struct WindowTrace {
    std::string path; // empty: no trace asked for
    uint64_t framesPresented = 0;
    uint64_t looks = 0;            // times the machine was looked at
    bool softwareRenderer = false; // SDL's own, not a GL one
    int width = 0, height = 0;     // the size the window last drew at
    std::vector<double> keyToFrameMs;
    bool keyWaiting = false;
    std::chrono::steady_clock::time_point keyTime;
};

// A key went in: its delay runs until the next frame that shows a change.
void TraceKey(WindowTrace& trace, std::chrono::steady_clock::time_point now);
// A frame that shows a change went out.
void TraceChangeShown(WindowTrace& trace);
// Writes the figures, with the calling thread's CPU time, where a trace was asked for.
void WriteWindowTrace(const WindowTrace& trace);
