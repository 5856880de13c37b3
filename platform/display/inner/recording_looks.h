// How a recording looks at the screen, whoever drives it: natively the
// recorder's thread, in the page the page's own turns. Both look no oftener
// than LookMs, pay for frames out of the same budget, and end on the same
// last frame, so a recording is the same made either way.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/display/inner/recording.h"
#include "platform/display/inner/window_compose.h"
#include "platform/machine/machine.h"

// Viewers show a delay under 2 hundredths as 10, so the screen is looked at
// no oftener than this; every delay is then at least one look long.
constexpr int64_t LookMs = 20;

struct RecordingLooks {
    GifRecording gif;
    PictureAspect aspect = PictureAspect::Native;
    int64_t lengthMs = 0;
    int64_t bytesPerSecond = 0; // or none: every change as it comes
    std::unique_ptr<WindowScreen> screen;
    AdapterPhase phase;
    bool looked = false;
    std::vector<uint32_t> pixels = std::vector<uint32_t>(GraphicsWidth * GraphicsHeight);
    // The pace: the next look's time, the last one's, and the budget's
    // credit in millibytes, so every millisecond adds.
    int64_t lookAt = 0, lastLook = -LookMs;
    int64_t store = 0, credit = 0, spent = 0;
};

// Ready to look from time 0, at the settings' aspect, length and budget;
// the GIF itself is begun by the caller (into a file or memory).
void StartLooks(RecordingLooks& r, const MachineSettings& settings);
// The look due at r.lookAt: the screen taken as the window would show it
// then, a frame where it changed, its bytes paid out of the budget.
void LookNow(RecordingLooks& r);
// The next look's time once the look is done at nowMs, as the budget
// allows; looks the machine kept it from are skipped, not made up.
void PlanNextLook(RecordingLooks& r, int64_t nowMs);
// The end at nowMs, short of the length: the screen as the run left it is
// the last frame, standing at least as long as a look. Gives the time the
// recording ends at.
int64_t LastLook(RecordingLooks& r, int64_t nowMs);
