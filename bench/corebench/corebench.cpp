// Costs of the machine's keyboard: polling, and what an idle program waiting
// for a key costs in CPU.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <thread>

#include "platform/base/keys.h"
#include "platform/machine/keyboard.h"
#include "testkit/testing.h"

namespace {

void KeyWaitingPoll(benchmark::State& state) {
    StartTestMachine();
    for (auto _ : state)
        benchmark::DoNotOptimize(KeyWaiting());
}
BENCHMARK(KeyWaitingPoll);

double CpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_THREAD, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// A program blocked in ReadKey for a few seconds: its CPU time over the wall time.
void IdleReadKeyCpu(benchmark::State& state) {
    StartTestMachine();
    for (auto _ : state) {
        double cpu = 0;
        const auto start = std::chrono::steady_clock::now();
        std::thread reader([&] {
            const double before = CpuSeconds();
            ReadKey();
            cpu = CpuSeconds() - before;
        });
        std::this_thread::sleep_for(std::chrono::seconds(3));
        PushKey(KeyWordForCharacter('x'));
        reader.join();
        const double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.counters["cpu_percent"] = 100.0 * cpu / wall;
    }
}
BENCHMARK(IdleReadKeyCpu)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
