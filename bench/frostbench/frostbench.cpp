// Frostlin's growth engine on a headless machine.
//
//   frostbench                       all benchmarks
//   frostbench --benchmark_filter=Period   one default figure at the period speed
//
// Generations and figures per second run unthrottled (as VPC_SPEED=max);
// the period benchmark runs the speed governor at 1, the machine the
// program was made for, and reports the seconds one default figure takes.
#include <benchmark/benchmark.h>

#include "frostlin/flow.h"
#include "frostlin/frostlin.h"
#include "frostlin/growth.h"
#include "platform/video/graphics.h"
#include "testkit/testing.h"

namespace {

void PeriodSpeed(MachineSettings& settings) {
    settings.speedMax = false;
    settings.speed = 1.0;
}

void OpenFigureMachine(void (*adjust)(MachineSettings&) = nullptr) {
    StartTestMachine(adjust);
    ReleaseFigure();
    Frostlin = FrostlinState{};
    SetDefaultSettings(Frostlin.settings);
    RegisterGraphicsDriver();
    RegisterSmallFont();
    OpenFigureScreen();
}

void UseProportions(int16_t straight, int16_t leftTurn, int16_t rightTurn, int16_t tee,
                    int16_t rightBranch, int16_t leftBranch) {
    CrystalSettings& s = Frostlin.settings;
    const int16_t values[BlockKinds] = {straight, leftTurn,    rightTurn,
                                        tee,      rightBranch, leftBranch};
    for (int block = 0; block < BlockKinds; ++block)
        s.BlockProportions[block] = values[block];
    ComputeThresholds(s);
}

// A fresh figure split up to the tip count by branches every generation.
void NewFigureWithTips(int16_t tips) {
    UseProportions(0, 0, 0, 0, 0, 0);
    NewFigure();
    while (Frostlin.figure.TipCount < tips)
        GrowGeneration();
    // From here on the tips only walk and turn, so their count stays.
    UseProportions(2, 1, 1, 0, 0, 0);
}

// One growing generation at a fixed tip count. The figure is grown afresh
// now and then so its tips stay mostly on the screen, as in a real figure.
void BM_GenerationAtTips(benchmark::State& state) {
    const auto tips = static_cast<int16_t>(state.range(0));
    OpenFigureMachine();
    NewFigureWithTips(tips);
    int generations = 0;
    for (auto _ : state) {
        GrowGeneration();
        if (++generations == 64) {
            state.PauseTiming();
            NewFigureWithTips(tips);
            generations = 0;
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["tips"] = tips;
    ReleaseFigure();
}
BENCHMARK(BM_GenerationAtTips)->Arg(128)->Arg(2048)->Arg(8192)->Unit(benchmark::kMicrosecond);

// One figure with the default settings, start to finish, as the run loop
// grows it when no key is pressed.
int GrowDefaultFigure() {
    int generations = 0;
    NewFigure();
    while (Frostlin.figure.TipCount != Frostlin.settings.BranchLimit) {
        GrowGeneration();
        ++generations;
    }
    FinishFigure();
    ReleaseFigure();
    return generations;
}

void BM_DefaultFigure(benchmark::State& state) {
    OpenFigureMachine();
    int64_t generations = 0;
    for (auto _ : state)
        generations += GrowDefaultFigure();
    state.SetItemsProcessed(state.iterations());
    state.counters["growing generations"] =
        benchmark::Counter(static_cast<double>(generations), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_DefaultFigure)->Unit(benchmark::kMillisecond);

void BM_DefaultFigureAtPeriodSpeed(benchmark::State& state) {
    OpenFigureMachine(PeriodSpeed);
    int64_t generations = 0;
    for (auto _ : state)
        generations += GrowDefaultFigure();
    state.counters["growing generations"] =
        benchmark::Counter(static_cast<double>(generations), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_DefaultFigureAtPeriodSpeed)->Iterations(5)->UseRealTime()->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();
