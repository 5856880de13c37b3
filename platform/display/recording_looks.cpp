#include "platform/display/inner/recording_looks.h"

#include <algorithm>
#include <cmath>

#include "platform/display/screenshot.h"
#include "platform/machine/screen_reading.h"

namespace {

// A screen that changes all over all the time (a crystal growing, Vortle's
// dots) makes megabytes a minute at every look: frames then come only as
// often as the budget pays for, each gathering the changes since the last.
// A burst (a new screen) may spend what the quiet time before it saved, up
// to five seconds of the budget.
constexpr int64_t BurstSeconds = 5;

// The screen at atMs as the window would show it then.
void LookAtScreen(RecordingLooks& r, int64_t atMs) {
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

} // namespace

void StartLooks(RecordingLooks& r, const MachineSettings& settings) {
    r.aspect = settings.recordAspect;
    r.lengthMs = static_cast<int64_t>(std::llround(settings.recordMinutes * 60000.0));
    r.bytesPerSecond = static_cast<int64_t>(settings.recordKilobytesPerMinute) * 1000 / 60;
    if (!r.screen) r.screen = std::make_unique<WindowScreen>();
    *r.screen = WindowScreen{};
    r.phase = AdapterPhase{};
    r.looked = false;
    r.lookAt = 0;
    r.lastLook = -LookMs;
    r.store = r.bytesPerSecond * BurstSeconds * 1000;
    r.credit = r.store;
    r.spent = 0;
}

void LookNow(RecordingLooks& r) {
    LookAtScreen(r, r.lookAt);
    r.credit = std::min(r.credit + (r.lookAt - r.lastLook) * r.bytesPerSecond, r.store);
    r.credit -= (RecordingBytes(r.gif) - r.spent) * 1000;
    r.spent = RecordingBytes(r.gif);
    r.lastLook = r.lookAt;
}

void PlanNextLook(RecordingLooks& r, int64_t nowMs) {
    int64_t next = std::max(r.lookAt + LookMs, (nowMs / LookMs + 1) * LookMs);
    if (r.credit < 0 && r.bytesPerSecond > 0)
        next = std::max(next, r.lookAt + -r.credit / r.bytesPerSecond);
    r.lookAt = next;
}

int64_t LastLook(RecordingLooks& r, int64_t nowMs) {
    const int64_t last = std::max(nowMs, r.lastLook + LookMs);
    if (last >= r.lengthMs) return r.lengthMs;
    LookAtScreen(r, last);
    return std::min(std::max(nowMs, r.gif.pendingAtMs + LookMs), r.lengthMs);
}
