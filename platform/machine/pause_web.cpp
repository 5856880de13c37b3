// In the browser the program runs on the page's only thread: every wait
// gives the page back (keys arrive, the canvas is drawn) and resumes the
// program through Asyncify. A wait for a word ends early when the page's
// key handler wakes it.
#include <emscripten.h>

#include "platform/machine/inner/pause.h"
#include "platform/machine/pause_web.h"

namespace {

// Resolves after ms; WakeWordWaiters resolves it at once. A wait of no
// time goes through a message, which the browser does not hold back as it
// holds back a timer of 0. (The script is written without arrows, which
// the C++ formatter would split.)
EM_ASYNC_JS(void, PagePause, (double ms), {
    // The program ran since its last turn: the screen may show something new.
    if (Module.vpcTurn) Module.vpcTurn();
    await new Promise(function(resume) {
        Module.vpcWake = resume;
        if (ms > 0) {
            setTimeout(resume, ms);
        } else {
            if (!Module.vpcYield) {
                Module.vpcYield = new MessageChannel();
                Module.vpcYield.port1.onmessage = function() {
                    const r = Module.vpcYieldResume;
                    Module.vpcYieldResume = null;
                    if (r) r();
                };
            }
            Module.vpcYieldResume = resume;
            Module.vpcYield.port2.postMessage(0);
        }
    });
    Module.vpcWake = null;
});

EM_JS(void, PageWake, (), {
    if (Module.vpcWake) Module.vpcWake();
});

// A busy program gives the page a turn this often, so the canvas keeps
// being drawn and keys keep coming while it computes.
constexpr double TurnEveryMs = 16;
double lastTurn = 0;
unsigned pollsSinceLook = 0;

bool breakAsked = false;
void (*breakHook)() = nullptr;

// Back from a turn: a break the page asked for meanwhile ends the program.
void TurnTaken() {
    lastTurn = emscripten_get_now();
    if (breakAsked && breakHook != nullptr) {
        breakAsked = false;
        breakHook();
    }
}

} // namespace

void RequestBreakAtNextTurn() {
    breakAsked = true;
    PageWake();
}

void SetBreakHook(void (*hook)()) {
    breakHook = hook;
}

void PauseFor(uint64_t nanoseconds) {
    // Below a millisecond a timer would oversleep: a message yields instead,
    // and the governor's next look finds what is still owed.
    PagePause(nanoseconds >= 1000000 ? static_cast<double>(nanoseconds) / 1e6 : 0);
    TurnTaken();
}

void WaitForWordChange(std::atomic<uint32_t>& word, uint32_t expected, long timeoutMs) {
    if (word.load() != expected) return;
    PagePause(static_cast<double>(timeoutMs));
    TurnTaken();
}

void WakeWordWaiters(std::atomic<uint32_t>&) {
    PageWake();
}

bool InlineKeyPolls() {
    return false;
}

void PollPause() {
    if (++pollsSinceLook < 64) return;
    pollsSinceLook = 0;
    const double now = emscripten_get_now();
    if (now - lastTurn < TurnEveryMs) return;
    PagePause(0);
    TurnTaken();
}
