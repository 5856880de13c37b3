// Costs of the DOS side of the machine, measured, never asserted:
//   ReadKeyRoundTrip    the program asks for a key and a front-end thread
//                       answers with PushKey: the program's wait in ReadKey,
//                       its wake-up and the key's way through the ring;
//   StartToFirstScreen  a stand-in started from the disk on a fresh headless
//                       machine until its screen shows its message.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/base/keys.h"
#include "platform/driver/driver.h"
#include "platform/machine/keyboard.h"
#include "testkit/testing.h"

namespace {

void ReadKeyRoundTrip(benchmark::State& state) {
    StartTestMachine();
    std::atomic<uint32_t> asked{0};
    std::atomic<bool> stop{false};
    std::thread frontEnd([&] {
        uint32_t answered = 0;
        for (;;) {
            asked.wait(answered);
            if (stop.load()) return;
            answered = asked.load();
            PushKey(KeyWordForCharacter('k'));
        }
    });
    for (auto _ : state) {
        asked.fetch_add(1);
        asked.notify_one();
        benchmark::DoNotOptimize(ReadKey());
    }
    stop.store(true);
    asked.fetch_add(1);
    asked.notify_one();
    frontEnd.join();
}
BENCHMARK(ReadKeyRoundTrip)->Unit(benchmark::kMicrosecond);

void StartToFirstScreen(benchmark::State& state) {
    const std::string message = "CAROMY is not on this copy of the disk.";
    for (auto _ : state) {
        ProgramRun run;
        const auto start = std::chrono::steady_clock::now();
        if (!StartProgramRun(run, "CAROMY.EXE")) {
            state.SkipWithError(run.error.c_str());
            return;
        }
        while (ScreenText(20, 11, static_cast<int>(message.size())) != message) {
            if (!ProgramRunning(run)) {
                state.SkipWithError("the stand-in ended before its first screen");
                return;
            }
            std::this_thread::yield();
        }
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        StopProgramRun(run);
    }
}
BENCHMARK(StartToFirstScreen)->UseManualTime()->Iterations(50)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // Beside the build's disk unless told otherwise; no display, no throttle.
    setenv("VPC_DISK", BuildDiskDirectory(), 0);
    setenv("VPC_DISPLAY", "headless", 0);
    setenv("VPC_SPEED", "max", 0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
