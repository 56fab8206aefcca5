#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "OfflineSdk.h"

// What the public calls cost the host's thread, each call timed on its own: a custom event and a
// ZTRLog line, on 1 and on 8 threads, with the SDK running and the custom-events and log monitors
// started. Every 1000 calls of all threads together the message queue is flushed untimed, as the
// one-second timer would, so that the queue takes the calls instead of refusing them once full.

namespace {

constexpr size_t kCallsPerFlush = 1000;

template <typename Call>
void timeEachCall(benchmark::State& state, Call call)
{
    OfflineSdk& sdk = OfflineSdk::running({ZT_CUSTOMEVENTS_MONITOR, ZT_LOG_MONITOR});
    std::vector<double> samples;
    samples.reserve(1 << 20);
    size_t calls = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        call(calls);
        auto elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(elapsed);
        if (samples.size() < samples.capacity())
            samples.push_back(elapsed * 1e9);
        if (++calls % (kCallsPerFlush / size_t(state.threads())) == 0)
            sdk.flush();
    }
    state.counters["median_ns"] = benchmark::Counter(percentile(samples, 0.5), benchmark::Counter::kAvgThreads);
    state.counters["p99_ns"] = benchmark::Counter(percentile(samples, 0.99), benchmark::Counter::kAvgThreads);
    state.SetItemsProcessed(int64_t(state.iterations()));
}

void BM_SendCustomEvent(benchmark::State& state)
{
    ZTCustomEventPayload payload{"checkout", "shop", zentari::platform::Value(zentari::platform::Map{{"items", int64_t(3)}, {"total", 42.5}})};
    timeEachCall(state, [&](size_t) { Zentari::sendCustomEventWith(payload); });
}
BENCHMARK(BM_SendCustomEvent)->UseManualTime()->Threads(1)->Threads(8);

void BM_ZTRLog(benchmark::State& state)
{
    timeEachCall(state, [](size_t call) { ZTRLog(4, "network", "request %zu finished with status %d", call, 200); });
}
BENCHMARK(BM_ZTRLog)->UseManualTime()->Threads(1)->Threads(8);

}  // namespace

BENCHMARK_MAIN();
