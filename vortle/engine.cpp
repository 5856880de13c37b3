#include "vortle/engine.h"

#include <algorithm>
#include <cstring>

#include "platform/dos/random.h"
#include "platform/machine/keyboard.h"
#include "platform/video/console.h"
#include "platform/video/graphics.h"

namespace {

// The mirror axes: x = 320 and y = 175 are never drawn.
constexpr int16_t MirrorWidth = 640;
constexpr int16_t MirrorHeight = 350;
constexpr int16_t QuadrantRight = 320;
constexpr int16_t QuadrantBottom = 175;

// Settings reach RandomBelow as unsigned 16-bit numbers: a negative value
// counts as 65536 plus the value.
uint16_t Unsigned(int16_t value) {
    return static_cast<uint16_t>(value);
}

int16_t Magnitude(int16_t value) {
    return value < 0 ? static_cast<int16_t>(-value) : value;
}

int16_t Draw(uint16_t below, int16_t offset) {
    return static_cast<int16_t>(RandomBelow(below) + offset);
}

// The run loops are the program's hot path: its few helpers are always
// inlined into them, whatever the compiler would weigh.
#define VORTLE_HOT inline __attribute__((always_inline))

// The four mirror points of (x, y), in the order every plot and erase uses.
VORTLE_HOT void PlotFour(int16_t x, int16_t y, uint16_t colour) {
    PlotPixel(x, y, colour);
    PlotPixel(static_cast<int16_t>(MirrorWidth - x), y, colour);
    PlotPixel(x, static_cast<int16_t>(MirrorHeight - y), colour);
    PlotPixel(static_cast<int16_t>(MirrorWidth - x), static_cast<int16_t>(MirrorHeight - y),
              colour);
}

VORTLE_HOT void PlotWalker(const Walker& w) {
    PlotFour(w.X, w.Y, static_cast<uint16_t>(w.Color));
}

// The ring as a run sees it: the slot count fixed for the run.
// A run keeps the ring's index in a local and puts it back when it ends.
VORTLE_HOT void EchoWith(const Walker& w, int16_t echo, int16_t& index) {
    EchoPoint& slot = Vortle.EchoRing[index];
    PlotFour(slot.X, slot.Y, 0);
    slot.X = w.X;
    slot.Y = w.Y;
    index = static_cast<int16_t>(index + 1);
    if (index > echo) index = 1;
}

VORTLE_HOT void TurnWalker(Walker& walker) {
    do {
        if (RandomBelow(2) == 1)
            walker.DX = Draw(5, -2);
        else
            walker.DY = Draw(3, -1);
    } while (Magnitude(walker.DX) + Magnitude(walker.DY) == 0);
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

void PickDirection(Walker& walker) {
    TurnWalker(walker);
}

int16_t PickColor() {
    return Vortle.ColorTable[RandomBelow(ColorTableSize) + 1];
}

namespace {

// By value, so that a run's walkers never have their address taken and can
// stay in registers.
Walker Placed(Walker walker) {
    do {
        walker.X = Draw(310, 3);
        walker.Y = Draw(172, 2);
    } while (walker.X + walker.Y <= 160);
    TurnWalker(walker);
    walker.Color = PickColor();
    return walker;
}

Walker Started() {
    Walker walker;
    do {
        walker.DX = Draw(3, -1);
        walker.DY = Draw(3, -1);
    } while (Magnitude(walker.DX) + Magnitude(walker.DY) == 0);
    return Placed(walker);
}

} // namespace

void PlaceWalker(Walker& walker) {
    walker = Placed(walker);
}

void StartWalker(Walker& walker) {
    walker = Started();
}

namespace {

// The step rule with the two settings it reads passed in: a run reads them
// once, and its walkers stay in registers between steps.
VORTLE_HOT void StepWith(Walker& walker, uint16_t average, uint16_t straight) {
    if (RandomBelow(average) == 0)
        walker = Placed(walker);
    else if (RandomBelow(straight) == 0)
        TurnWalker(walker);

    int16_t nx = static_cast<int16_t>(walker.X + walker.DX);
    while (nx >= QuadrantRight || nx <= 0) {
        do
            walker.DX = Draw(5, -2);
        while (Magnitude(walker.DX) + Magnitude(walker.DY) == 0);
        nx = static_cast<int16_t>(walker.X + walker.DX);
    }
    int16_t ny = static_cast<int16_t>(walker.Y + walker.DY);
    while (ny >= QuadrantBottom || ny <= 0) {
        do
            walker.DY = Draw(3, -1);
        while (Magnitude(walker.DX) + Magnitude(walker.DY) == 0);
        ny = static_cast<int16_t>(walker.Y + walker.DY);
    }
    walker.X = nx;
    walker.Y = ny;
}

// What the step rule reads of the settings, as RandomBelow takes it.
struct StepSettings {
    uint16_t average, straight;
};

StepSettings StepSettingsOf(const VortleSettings& s) {
    return {Unsigned(s.Average), Unsigned(s.Straight)};
}

} // namespace

void StepWalker(Walker& walker) {
    const StepSettings s = StepSettingsOf(Vortle.settings);
    StepWith(walker, s.average, s.straight);
}

void PlotMirrored(const Walker& walker) {
    PlotWalker(walker);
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

// The fast variants take the ring's size once: nothing changes the
// settings while a picture draws.
void RunOneWalkerOneStep() {
    const int16_t echo = EchoInRun(Vortle.settings);
    const StepSettings s = StepSettingsOf(Vortle.settings);
    Walker a = Started();
    uint32_t cycles = 0;
    int16_t index = Vortle.EchoIndex;
    do {
        ++cycles;
        StepWith(a, s.average, s.straight);
        PlotWalker(a);
        EchoWith(a, echo, index);
    } while (!KeyWaiting());
    Vortle.EchoIndex = index;
    Vortle.CyclesRun = cycles;
}

void RunOneWalkerTwoSteps() {
    const int16_t echo = EchoInRun(Vortle.settings);
    const StepSettings s = StepSettingsOf(Vortle.settings);
    Walker a = Started();
    uint32_t cycles = 0;
    int16_t index = Vortle.EchoIndex;
    do {
        ++cycles;
        StepWith(a, s.average, s.straight);
        StepWith(a, s.average, s.straight);
        PlotWalker(a);
        EchoWith(a, echo, index);
    } while (!KeyWaiting());
    Vortle.EchoIndex = index;
    Vortle.CyclesRun = cycles;
}

void RunTwoWalkersOneStep() {
    const int16_t echo = EchoInRun(Vortle.settings);
    const StepSettings s = StepSettingsOf(Vortle.settings);
    Walker a = Started();
    Walker b = Started();
    uint32_t cycles = 0;
    int16_t index = Vortle.EchoIndex;
    do {
        ++cycles;
        StepWith(a, s.average, s.straight);
        StepWith(b, s.average, s.straight);
        PlotWalker(a);
        PlotWalker(b);
        EchoWith(a, echo, index);
        EchoWith(b, echo, index);
    } while (!KeyWaiting());
    Vortle.EchoIndex = index;
    Vortle.CyclesRun = cycles;
}

void RunTwoWalkersTwoSteps() {
    const int16_t echo = EchoInRun(Vortle.settings);
    const StepSettings s = StepSettingsOf(Vortle.settings);
    Walker a = Started();
    Walker b = Started();
    uint32_t cycles = 0;
    int16_t index = Vortle.EchoIndex;
    do {
        ++cycles;
        StepWith(a, s.average, s.straight);
        StepWith(a, s.average, s.straight);
        StepWith(b, s.average, s.straight);
        StepWith(b, s.average, s.straight);
        PlotWalker(a);
        PlotWalker(b);
        EchoWith(a, echo, index);
        EchoWith(b, echo, index);
    } while (!KeyWaiting());
    Vortle.EchoIndex = index;
    Vortle.CyclesRun = cycles;
}

namespace {

// One cycle of the general run, read afresh from the settings each time.
void GeneralCycle(int32_t* plots) {
    const VortleSettings& s = Vortle.settings;
    const int16_t walkers = WalkersInRun(s);
    const int16_t echo = EchoInRun(s);
    for (int16_t i = 1; i <= walkers; ++i) {
        Walker& w = Vortle.WalkerTable[i];
        if (plots != nullptr) ++*plots;
        for (int16_t step = 1; step <= s.StepCount; ++step)
            StepWalker(w);
        PlotWalker(w);
        EchoWith(w, echo, Vortle.EchoIndex);
    }
    // A wait of no milliseconds shows nothing; it would only cost a call
    // into the host every cycle.
    if (Unsigned(s.DelayFactor) != 0) WaitMilliseconds(Unsigned(s.DelayFactor));
}

void StartWalkerTable() {
    const int16_t walkers = WalkersInRun(Vortle.settings);
    for (int16_t i = 1; i <= walkers; ++i)
        StartWalker(Vortle.WalkerTable[i]);
}

} // namespace

void RunGeneral() {
    StartWalkerTable();
    uint32_t cycles = 0;
    do {
        ++cycles;
        GeneralCycle(nullptr);
    } while (!KeyWaiting());
    Vortle.CyclesRun = cycles;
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
    StartWalkerTable();
    ClearEchoRing();
    int32_t plots = 0;
    uint32_t cycles = 0;
    do {
        ++cycles;
        GeneralCycle(&plots);
    } while (!KeyWaiting() && plots < limit);
    Vortle.CyclesRun = cycles;
}
