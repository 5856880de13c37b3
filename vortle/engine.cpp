#include "vortle/engine.h"

#include <algorithm>
#include <cstring>

#include "platform/dos/random.h"
#include "platform/machine/keyboard.h"
#include "platform/video/console.h"
#include "platform/video/graphics.h"

namespace {

// The walkers' quadrant ends short of the mirror axes (PlotMirroredPoint).
constexpr int16_t QuadrantRight = 320;
constexpr int16_t QuadrantBottom = 175;

// Settings reach RandomBelow as unsigned 16-bit numbers: a negative value
// counts as 65536 plus the value.
uint16_t Unsigned(int16_t value) {
    return static_cast<uint16_t>(value);
}

// |DX| + |DY| > 0: the walker moves. The same as either component being
// non-zero, which costs one test instead of two magnitudes and a sum.
bool Moves(const Walker& walker) {
    return (walker.DX | walker.DY) != 0;
}

// The run loops are the program's hot path: its few helpers are always
// inlined into them, whatever the compiler would weigh.
#define VORTLE_HOT inline __attribute__((always_inline))

VORTLE_HOT int16_t Draw(RandomState& random, uint16_t below, int16_t offset) {
    return static_cast<int16_t>(RandomBelow(random, below) + offset);
}

// The ring as a run sees it: the slot count fixed for the run.
// A run keeps the ring's index in a local and puts it back when it ends.
VORTLE_HOT void EchoWith(const Walker& w, int16_t echo, int16_t& index) {
    EchoPoint& slot = Vortle.EchoRing[index];
    PlotMirroredPoint(slot.X, slot.Y, 0);
    slot.X = w.X;
    slot.Y = w.Y;
    index = static_cast<int16_t>(index + 1);
    if (index > echo) index = 1;
}

// A coin toss picks which component turns: on 1 DX draws from -2..2, on 0
// DY from -1..1. Taken as a branch it would be mispredicted every other
// step, so the toss sizes the second draw and masks pick where it lands:
// the same two draws in the same order as the branch would make. (The
// compiler makes the masks masks or conditional moves; an empty asm that
// pinned them as masks measured slower with two walkers.)
VORTLE_HOT void PickDirection(Walker& walker, RandomState& random) {
    do {
        const int16_t turnsX = static_cast<int16_t>(RandomBelow(random, 2));
        const int16_t mask = static_cast<int16_t>(-turnsX);
        const int16_t value =
            Draw(random, static_cast<uint16_t>(3 + 2 * turnsX), static_cast<int16_t>(-1 - turnsX));
        const int16_t dx = static_cast<int16_t>((value & mask) | (walker.DX & ~mask));
        const int16_t dy = static_cast<int16_t>((walker.DY & mask) | (value & ~mask));
        walker.DX = dx;
        walker.DY = dy;
    } while (__builtin_expect(!Moves(walker), 0));
}

VORTLE_HOT int16_t PickColor(RandomState& random) {
    return Vortle.ColorTable[RandomBelow(random, ColorTableSize) + 1];
}

// Inlined into the run loops too, rare as a re-placement is: a call would
// take the address of the run's generator, and the generator could then no
// longer stay in registers.
VORTLE_HOT void PlaceWalker(Walker& walker, RandomState& random) {
    do {
        walker.X = Draw(random, 310, 3);
        walker.Y = Draw(random, 172, 2);
    } while (walker.X + walker.Y <= 160);
    PickDirection(walker, random);
    walker.Color = PickColor(random);
}

// By value, so that a run's walkers never have their address taken and can
// stay in registers.
Walker Started() {
    Walker walker;
    do {
        walker.DX = Draw(TheRandomState, 3, -1);
        walker.DY = Draw(TheRandomState, 3, -1);
    } while (!Moves(walker));
    PlaceWalker(walker, TheRandomState);
    return walker;
}

} // namespace

int16_t WalkersInRun(const VortleSettings& settings) {
    return std::min<int16_t>(settings.VortleCount, WalkerTableSize);
}

int16_t EchoInRun(const VortleSettings& settings) {
    return std::min<int16_t>(settings.Echo, EchoRingSize);
}

void ClearEchoRing() {
    // A point is two plain integers: all bytes 0 is every slot at (0, 0).
    std::memset(static_cast<void*>(Vortle.EchoRing), 0, sizeof Vortle.EchoRing);
    Vortle.EchoIndex = 1;
}

void StartWalker(Walker& walker) {
    walker = Started();
}

namespace {

// What the step rule reads of the settings, as RandomBelow takes it.
struct StepSettings {
    uint16_t average, straight;
};

StepSettings StepSettingsOf(const VortleSettings& s) {
    return {Unsigned(s.Average), Unsigned(s.Straight)};
}

// The step rule with the two settings it reads passed in: a run reads them
// once, and its walkers stay in registers between steps.
VORTLE_HOT void StepWith(Walker& walker, StepSettings s, RandomState& random) {
    if (RandomBelow(random, s.average) == 0)
        PlaceWalker(walker, random);
    else if (RandomBelow(random, s.straight) == 0)
        PickDirection(walker, random);

    int16_t nx = static_cast<int16_t>(walker.X + walker.DX);
    while (nx >= QuadrantRight || nx <= 0) {
        do
            walker.DX = Draw(random, 5, -2);
        while (!Moves(walker));
        nx = static_cast<int16_t>(walker.X + walker.DX);
    }
    int16_t ny = static_cast<int16_t>(walker.Y + walker.DY);
    while (ny >= QuadrantBottom || ny <= 0) {
        do
            walker.DY = Draw(random, 3, -1);
        while (!Moves(walker));
        ny = static_cast<int16_t>(walker.Y + walker.DY);
    }
    walker.X = nx;
    walker.Y = ny;
}

} // namespace

void StepWalker(Walker& walker) {
    StepWith(walker, StepSettingsOf(Vortle.settings), TheRandomState);
}

void EchoAndErase(const Walker& walker) {
    EchoWith(walker, EchoInRun(Vortle.settings), Vortle.EchoIndex);
}

void ChooseRunVariant() {
    const VortleSettings& s = Vortle.settings;
    if (s.DelayFactor > 0)
        Vortle.RunVariant = GeneralRun;
    else if (s.VortleCount == 1 && s.StepCount == 1)
        Vortle.RunVariant = OneWalkerOneStep;
    else if (s.VortleCount == 1 && s.StepCount == 2)
        Vortle.RunVariant = OneWalkerTwoSteps;
    else if (s.VortleCount == 2 && s.StepCount == 1)
        Vortle.RunVariant = TwoWalkersOneStep;
    else if (s.VortleCount == 2 && s.StepCount == 2)
        Vortle.RunVariant = TwoWalkersTwoSteps;
    else
        Vortle.RunVariant = GeneralRun;
}

namespace {

// The four fast variants are one loop over a fixed count of local walkers
// and steps: the compiler unrolls both counts, so each variant is the
// straight-line cycle its own copy of the loop would be. Both walkers step
// before either is plotted, and both are plotted before either ring update.
// The ring's size and the step settings are taken once: nothing changes
// the settings while a picture draws.
template <int WalkerCount, int StepCount> void RunFast() {
    const int16_t echo = EchoInRun(Vortle.settings);
    const StepSettings s = StepSettingsOf(Vortle.settings);
    Walker walkers[WalkerCount];
    for (Walker& w : walkers)
        w = Started();
    uint32_t cycles = 0;
    int16_t index = Vortle.EchoIndex;
    RandomState random = TheRandomState;
    do {
        ++cycles;
#pragma GCC unroll 2
        for (Walker& w : walkers)
#pragma GCC unroll 2
            for (int step = 0; step < StepCount; ++step)
                StepWith(w, s, random);
#pragma GCC unroll 2
        for (const Walker& w : walkers)
            PlotMirrored(w);
#pragma GCC unroll 2
        for (const Walker& w : walkers)
            EchoWith(w, echo, index);
    } while (!KeyWaiting());
    TheRandomState = random;
    Vortle.EchoIndex = index;
    Vortle.CyclesRun = cycles;
}

} // namespace

void RunOneWalkerOneStep() {
    RunFast<1, 1>();
}

void RunOneWalkerTwoSteps() {
    RunFast<1, 2>();
}

void RunTwoWalkersOneStep() {
    RunFast<2, 1>();
}

void RunTwoWalkersTwoSteps() {
    RunFast<2, 2>();
}

namespace {

void StartWalkerTable() {
    const int16_t walkers = WalkersInRun(Vortle.settings);
    for (int16_t i = 1; i <= walkers; ++i)
        StartWalker(Vortle.WalkerTable[i]);
}

// The general run and the bounded one: any count of walkers and steps, and
// the delay after every cycle. As in RunFast, the settings, the walkers, the
// ring's index and the generator are locals for the run and go back when it
// ends: read from their globals, they would be loaded again after every key
// poll and pixel. A bounded run counts a plot for each walker it steps and
// ends after the cycle that reaches limit. FixedSteps, where not 0, is the
// step count the settings hold, known to the compiler: the usual one or two
// steps then cost no loop around them.
template <bool Bounded, int16_t FixedSteps> void RunGeneralLoop(int16_t limit) {
    StartWalkerTable();
    if constexpr (Bounded) ClearEchoRing();
    const VortleSettings& settings = Vortle.settings;
    const int16_t count = WalkersInRun(settings);
    const int16_t echo = EchoInRun(settings);
    const int16_t steps = FixedSteps > 0 ? FixedSteps : settings.StepCount;
    const StepSettings s = StepSettingsOf(settings);
    // A wait of no milliseconds shows nothing; it would only cost a call
    // into the host every cycle.
    const uint16_t delay = Unsigned(settings.DelayFactor);
    Walker walkers[WalkerTableSize];
    for (int16_t i = 0; i < count; ++i)
        walkers[i] = Vortle.WalkerTable[i + 1];
    int32_t plots = 0;
    uint32_t cycles = 0;
    int16_t index = Vortle.EchoIndex;
    RandomState random = TheRandomState;
    do {
        ++cycles;
        for (int16_t i = 0; i < count; ++i) {
            // A copy in registers for its steps: stepped in the table, each
            // step would wait for the last one's stores to reach its loads.
            Walker w = walkers[i];
            if constexpr (Bounded) ++plots;
            for (int16_t n = 0; n < steps; ++n)
                StepWith(w, s, random);
            walkers[i] = w;
            PlotMirrored(w);
            EchoWith(w, echo, index);
        }
        if (delay != 0) WaitMilliseconds(delay);
    } while (!KeyWaiting() && (!Bounded || plots < limit));
    TheRandomState = random;
    Vortle.EchoIndex = index;
    Vortle.CyclesRun = cycles;
    for (int16_t i = 0; i < count; ++i)
        Vortle.WalkerTable[i + 1] = walkers[i];
}

} // namespace

void RunGeneral() {
    switch (Vortle.settings.StepCount) {
    case 1:
        return RunGeneralLoop<false, 1>(0);
    case 2:
        return RunGeneralLoop<false, 2>(0);
    default:
        return RunGeneralLoop<false, 0>(0);
    }
}

void RunChosenVariant() {
    switch (Vortle.RunVariant) {
    case OneWalkerOneStep:
        return RunOneWalkerOneStep();
    case OneWalkerTwoSteps:
        return RunOneWalkerTwoSteps();
    case TwoWalkersOneStep:
        return RunTwoWalkersOneStep();
    case TwoWalkersTwoSteps:
        return RunTwoWalkersTwoSteps();
    default:
        return RunGeneral();
    }
}

void RunBounded(int16_t limit) {
    RunGeneralLoop<true, 0>(limit);
}
