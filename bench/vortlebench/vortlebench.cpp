// vortlebench: the squiggle engine's speed with the governor off, every run
// variant at its own settings, against a minimal loop of the same step rule
// with the generator inlined that writes the same 8 pixels a walker per cycle
// into a plain 640x350 array and polls a key once per cycle; then the fast variants' settings run
// by the general loop; then the pace at the default speed, as a user sees it.
// Where it was built beside the hand-written walker kernel, each run
// operation is also held against the kernel for the same walkers and steps,
// the two run in turn.
//
//   vortlebench [SECONDS_PER_MEASUREMENT]
//
// The last lines are one per run operation: its name and cycles per second.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/base/keys.h"
#include "platform/dos/random.h"
#include "platform/machine/keyboard.h"
#include "platform/machine/machine.h"
#include "platform/video/graphics.h"
#include "testkit/testing.h"
#include "vortle/colours.h"
#include "vortle/engine.h"
#include "vortle/vortle.h"

namespace {

using Clock = std::chrono::steady_clock;

double secondsEach = 0.5;
constexpr int Turns = 3;

// ---- The minimal loop ----

uint8_t plain[GraphicsHeight][GraphicsWidth];

struct Point {
    int16_t x, y;
};
Point ring[EchoRingSize + 1];

// Everything the loop does per cycle is inlined, the generator included, and
// the generator's state is a local of the loop: the tightest loop one would
// write by hand, so that the engine is held against the step rule's own cost.
#define MINIMAL inline __attribute__((always_inline))

MINIMAL int16_t Draw(RandomState& random, uint16_t below, int16_t offset) {
    return static_cast<int16_t>(RandomBelow(random, below) + offset);
}

MINIMAL void Turn(Walker& w, RandomState& random) {
    do {
        if (RandomBelow(random, 2) == 1)
            w.DX = Draw(random, 5, -2);
        else
            w.DY = Draw(random, 3, -1);
    } while (w.DX == 0 && w.DY == 0);
}

MINIMAL void Place(Walker& w, RandomState& random) {
    do {
        w.X = Draw(random, 310, 3);
        w.Y = Draw(random, 172, 2);
    } while (w.X + w.Y <= 160);
    Turn(w, random);
    w.Color = static_cast<int16_t>(RandomBelow(random, 15) + 1);
}

MINIMAL void Step(Walker& w, uint16_t average, uint16_t straight, RandomState& random) {
    if (RandomBelow(random, average) == 0)
        Place(w, random);
    else if (RandomBelow(random, straight) == 0)
        Turn(w, random);
    int16_t nx = static_cast<int16_t>(w.X + w.DX);
    while (nx >= 320 || nx <= 0) {
        do
            w.DX = Draw(random, 5, -2);
        while (w.DX == 0 && w.DY == 0);
        nx = static_cast<int16_t>(w.X + w.DX);
    }
    int16_t ny = static_cast<int16_t>(w.Y + w.DY);
    while (ny >= 175 || ny <= 0) {
        do
            w.DY = Draw(random, 3, -1);
        while (w.DX == 0 && w.DY == 0);
        ny = static_cast<int16_t>(w.Y + w.DY);
    }
    w.X = nx;
    w.Y = ny;
}

MINIMAL void Four(int16_t x, int16_t y, uint8_t c) {
    plain[y][x] = c;
    if (640 - x < GraphicsWidth) plain[y][640 - x] = c;
    if (350 - y < GraphicsHeight) plain[350 - y][x] = c;
    if (640 - x < GraphicsWidth && 350 - y < GraphicsHeight) plain[350 - y][640 - x] = c;
}

// Cycles of the minimal loop with this many walkers and steps.
uint64_t MinimalCycles(int walkers, int steps) {
    const VortleSettings& s = Vortle.settings;
    const uint16_t average = static_cast<uint16_t>(s.Average);
    const uint16_t straight = static_cast<uint16_t>(s.Straight);
    const int16_t echo = s.Echo;
    RandomState random = TheRandomState;
    Walker w[2];
    for (int i = 0; i < walkers; ++i)
        Place(w[i], random);
    int16_t index = 1;
    uint64_t cycles = 0;
    do {
        ++cycles;
        for (int i = 0; i < walkers; ++i) {
            for (int k = 0; k < steps; ++k)
                Step(w[i], average, straight, random);
            Four(w[i].X, w[i].Y, static_cast<uint8_t>(w[i].Color));
            Point& p = ring[index];
            Four(p.x, p.y, 0);
            p = {w[i].X, w[i].Y};
            if (++index > echo) index = 1;
        }
    } while (!KeyWaiting());
    TheRandomState = random;
    // The pixels count as seen: a compiler that saw the array never read
    // would drop its stores and time a loop that draws nothing.
    asm volatile("" : : "r"(plain) : "memory");
    return cycles;
}

// ---- Timing ----

// Runs work until a key typed after the measurement's time ends it, as a
// user ends a picture; returns the work's cycles per second.
template <class Work> double Rate(Work work) {
    std::thread timer([] {
        std::this_thread::sleep_for(std::chrono::duration<double>(secondsEach));
        PushKey(KeyWordForCharacter(' '));
    });
    const auto start = Clock::now();
    const uint64_t cycles = work();
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    timer.join();
    ClearKeyboard();
    return static_cast<double>(cycles) / elapsed;
}

struct VariantCase {
    const char* name;
    void (*run)();
    int16_t walkers, steps;
};

const VariantCase Variants[] = {
    {"RunOneWalkerOneStep", RunOneWalkerOneStep, 1, 1},
    {"RunOneWalkerTwoSteps", RunOneWalkerTwoSteps, 1, 2},
    {"RunTwoWalkersOneStep", RunTwoWalkersOneStep, 2, 1},
    {"RunTwoWalkersTwoSteps", RunTwoWalkersTwoSteps, 2, 2},
    {"RunGeneral", RunGeneral, 3, 2},
};

void UseSettings(int16_t walkers, int16_t steps) {
    Vortle.settings = VortleSettings{};
    Vortle.settings.VortleCount = walkers;
    Vortle.settings.StepCount = steps;
    ClearEchoRing();
    ClearViewArea();
}

double EngineRate(void (*run)()) {
    return Rate([run] {
        run();
        return static_cast<uint64_t>(Vortle.CyclesRun);
    });
}

void OpenScreen() {
    EnterGraphicsScreen();
}

#ifdef VORTLE_WALKER_KERNEL_PROGRAM
// The kernel's cycles per second for about one measurement's time at the
// engine's rate, or 0 when it cannot be run. It counts its own cycles and
// time and prints both.
double KernelRate(int walkers, int steps, double engineRate) {
    const long cycles = std::max(1000L, static_cast<long>(engineRate * secondsEach));
    const std::string command = std::string(VORTLE_WALKER_KERNEL_PROGRAM) + " " +
                                std::to_string(cycles) + " " + std::to_string(walkers) + " " +
                                std::to_string(steps);
    FILE* out = popen(command.c_str(), "r");
    if (out == nullptr) return 0;
    long done = 0;
    double seconds = 0;
    const int fields =
        std::fscanf(out, "walkers=%*d steps=%*d cycles=%ld seconds=%lf", &done, &seconds);
    const int status = pclose(out);
    if (fields != 2 || status != 0 || !(seconds > 0)) return 0;
    return static_cast<double>(done) / seconds;
}

// Each run operation against the kernel: the best of a few turns of each,
// taken in turn.
void CompareWithKernel(const double* bestRates) {
    std::printf("\nagainst the walker kernel (-O2), the same walkers and steps, best of %d turns "
                "each\n",
                Turns);
    std::printf("%-24s %8s %6s %14s %14s %7s\n", "run", "walkers", "steps", "engine", "kernel",
                "ratio");
    for (const VariantCase& v : Variants) {
        double engine = 0, kernel = 0;
        for (int turn = 0; turn < Turns; ++turn) {
            UseSettings(v.walkers, v.steps);
            engine = std::max(engine, EngineRate(v.run));
            kernel = std::max(kernel, KernelRate(v.walkers, v.steps, *bestRates));
        }
        ++bestRates;
        if (kernel == 0) {
            std::printf("%-24s the kernel did not run\n", v.name);
            continue;
        }
        std::printf("%-24s %8d %6d %14.0f %14.0f %7.2f\n", v.name, v.walkers, v.steps, engine,
                    kernel, engine / kernel);
    }
}
#endif

} // namespace

int main(int argc, char** argv) {
    if (argc > 1) secondsEach = std::atof(argv[1]);
    if (!(secondsEach > 0)) secondsEach = 0.5;
    setenv("VPC_DISPLAY", "headless", 1);
    SeedRandomWith(1);

    StartTestMachine([](MachineSettings& s) { s.speedMax = true; });
    ResetVortleState();
    OpenScreen();
    double rates[5];
    std::printf("unthrottled, cycles per second at each run's own settings (Average 1536, "
                "Echo 4999, Straight 1)\n");
    std::printf("%-24s %8s %6s %14s %14s %7s\n", "run", "walkers", "steps", "engine",
                "minimal loop", "ratio");
    for (int i = 0; i < 5; ++i) {
        const VariantCase& v = Variants[i];
        // The best of a few turns each, taken in turn, so that a busy host
        // slows both sides alike rather than one of them.
        rates[i] = 0;
        double minimal = 0;
        for (int turn = 0; turn < Turns; ++turn) {
            UseSettings(v.walkers, v.steps);
            rates[i] = std::max(rates[i], EngineRate(v.run));
            UseSettings(v.walkers, v.steps);
            minimal = std::max(minimal, Rate([&] { return MinimalCycles(v.walkers, v.steps); }));
        }
        std::printf("%-24s %8d %6d %14.0f %14.0f %7.2f\n", v.name, v.walkers, v.steps, rates[i],
                    minimal, rates[i] / minimal);
    }
    std::printf("\nthe fast variants' settings drawn by RunGeneral instead\n");
    for (int i = 0; i < 4; ++i) {
        const VariantCase& v = Variants[i];
        double general = 0;
        for (int turn = 0; turn < Turns; ++turn) {
            UseSettings(v.walkers, v.steps);
            general = std::max(general, EngineRate(RunGeneral));
        }
        std::printf("%-24s %14.0f   RunGeneral %14.0f   fast/general %5.2f\n", v.name, rates[i],
                    general, rates[i] / general);
    }
#ifdef VORTLE_WALKER_KERNEL_PROGRAM
    CompareWithKernel(rates);
#endif
    ReturnToTextMode();

    // At the default speed the governor paces the machine as a period EGA PC.
    StartTestMachine([](MachineSettings& s) {
        s.speedMax = false;
        s.speed = 1;
    });
    ResetVortleState();
    OpenScreen();
    UseSettings(1, 1);
    const double paced = EngineRate(RunOneWalkerOneStep);
    std::printf("\nat the default speed, RunOneWalkerOneStep: %.0f cycles/s = %.0f plots/s "
                "(%.0f pixel writes/s)\n",
                paced, paced, paced * 8);
    ReturnToTextMode();

    std::printf("\n");
    for (int i = 0; i < 5; ++i)
        std::printf("%s %.0f\n", Variants[i].name, rates[i]);
    return 0;
}
