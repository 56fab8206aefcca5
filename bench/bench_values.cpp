#include <benchmark/benchmark.h>

#include "platform/values/Map.h"

static void BM_MapSetAndGet(benchmark::State& state)
{
    for (auto _ : state) {
        zentari::platform::Map map;
        for (int i = 0; i < 16; ++i)
            map.set(zentari::platform::Value(i), zentari::platform::Value("v"));
        benchmark::DoNotOptimize(map.get(zentari::platform::Value(7)));
    }
}
BENCHMARK(BM_MapSetAndGet);

BENCHMARK_MAIN();
