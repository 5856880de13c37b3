#include "platform/machine/governor.h"

#include <ctime>

#include "platform/machine/inner/pause.h"
#include "platform/machine/machine.h"

namespace {

struct Governor {
    uint32_t generation = 0; // the machine whose speed it keeps; 0 none yet
    bool off = false;
    uint64_t scale = 1024; // virtual ns per 1024 charged, from VPC_SPEED
    uint64_t pending = 0;  // charged since the last look at the clock
    uint64_t origin = 0;   // real time that virtual time 0 stands for
    uint64_t virtualNow = 0;
    bool virtualOnly = false; // the clock never looks at real time, nothing sleeps
};

Governor governor;

uint64_t RealNow() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<uint64_t>(t.tv_sec) * 1000000000u + static_cast<uint64_t>(t.tv_nsec);
}

void Prepare() {
    governor.generation = MachineGeneration();
    const MachineSettings& s = TheMachine().settings;
    governor.off = s.speedMax;
    governor.scale = static_cast<uint64_t>(1024.0 / s.speed);
    if (governor.scale == 0) governor.scale = 1;
    governor.origin = RealNow();
    governor.virtualNow = 0;
    governor.virtualOnly = false;
}

// Look at the clock only every couple of virtual milliseconds, so the
// common charge is an add and a compare.
constexpr uint64_t LookEvery = 2000000;
// Falling behind by more than this (the host was busy) is forgiven rather
// than caught up in a burst.
constexpr uint64_t ForgiveAfter = 50000000;

} // namespace

namespace {

// Brings the virtual clock up to date with what was charged and sleeps off
// any lead it has over real time.
void LookAtTheClock() {
    governor.virtualNow += governor.pending * governor.scale / 1024;
    governor.pending = 0;
    if (governor.virtualOnly) return;
    const uint64_t real = RealNow() - governor.origin;
    if (governor.virtualNow > real) {
        PauseFor(governor.virtualNow - real);
    } else if (real - governor.virtualNow > ForgiveAfter) {
        governor.virtualNow = real;
    }
}

} // namespace

void ChargeTime(uint64_t nanoseconds) {
    if (!GovernorPaces()) return;
    governor.pending += nanoseconds;
    if (governor.pending >= LookEvery) LookAtTheClock();
}

void SettleGovernor() {
    if (governor.generation != MachineGeneration() || governor.off) return;
    LookAtTheClock();
}

void ResyncGovernor() {
    if (governor.generation != MachineGeneration() || governor.off) return;
    if (governor.virtualOnly) return LookAtTheClock();
    governor.pending = 0;
    governor.virtualNow = RealNow() - governor.origin;
}

void WaitOnTheClock(uint64_t nanoseconds) {
    const bool paces = GovernorPaces();
    const bool prepared = governor.generation == MachineGeneration();
    if (prepared && governor.virtualOnly) {
        LookAtTheClock();
        governor.virtualNow += nanoseconds;
        return;
    }
    if (paces) LookAtTheClock();
    PauseFor(nanoseconds);
    if (paces)
        ResyncGovernor();
    else if (prepared)
        governor.virtualNow += nanoseconds; // unpaced, the clock is the waits alone
}

uint64_t VirtualNanoseconds() {
    if (governor.generation != MachineGeneration()) return 0;
    return governor.virtualNow + governor.pending * governor.scale / 1024;
}

void RunOnVirtualTimeOnly() {
    GovernorPaces(); // the machine's clock, not the last one's
    governor.virtualOnly = true;
}

bool GovernorPaces() {
    if (governor.generation != MachineGeneration()) {
        if (!HaveMachine()) return false;
        Prepare();
    }
    return !governor.off;
}
