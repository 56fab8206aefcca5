#include <benchmark/benchmark.h>

#include <array>
#include <atomic>
#include <memory>

#include "platform/dispatch/DispatchQueue.h"

// What a hook pays on the host's thread to hand one block to a queue. The queue's thread drains at
// the same time, as it does in the SDK; the timing ends with the loop, before the backlog is waited for.

static void BM_SerialAsync(benchmark::State& state)
{
    auto queue = zentari::platform::DispatchQueue::serial("bench.serial");
    std::atomic<int64_t> ran{0};
    for (auto _ : state)
        queue->async([&ran] { ran.fetch_add(1, std::memory_order_relaxed); });
    queue->sync([] {});
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SerialAsync);

// The first block after a quiet spell: the queue has no turn, so the async also wakes a worker thread.
static void BM_SerialAsyncOntoIdleQueue(benchmark::State& state)
{
    auto queue = zentari::platform::DispatchQueue::serial("bench.idle");
    std::atomic<int64_t> ran{0};
    for (auto _ : state) {
        queue->async([&ran] { ran.fetch_add(1, std::memory_order_relaxed); });
        state.PauseTiming();
        queue->sync([] {});
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SerialAsyncOntoIdleQueue);

// A block the size of a typical hook record: a shared object and a few words, past std::function's
// small-object buffer, so each async also allocates.
static void BM_SerialAsyncWithCaptures(benchmark::State& state)
{
    auto queue = zentari::platform::DispatchQueue::serial("bench.serial-captures");
    auto shared = std::make_shared<std::atomic<int64_t>>(0);
    std::array<int64_t, 4> words{1, 2, 3, 4};
    for (auto _ : state)
        queue->async([shared, words] { shared->fetch_add(words[0], std::memory_order_relaxed); });
    queue->sync([] {});
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SerialAsyncWithCaptures);

// Four host threads handing work to one serial queue at once.
static void BM_SerialAsyncContended(benchmark::State& state)
{
    static std::shared_ptr<zentari::platform::DispatchQueue> queue;
    static std::atomic<int64_t> ran{0};
    if (state.thread_index() == 0)
        queue = zentari::platform::DispatchQueue::serial("bench.contended");
    for (auto _ : state)
        queue->async([] { ran.fetch_add(1, std::memory_order_relaxed); });
    if (state.thread_index() == 0) {
        queue->sync([] {});
        queue.reset();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SerialAsyncContended)->Threads(4);

static void BM_ConcurrentAsync(benchmark::State& state)
{
    auto queue = zentari::platform::DispatchQueue::concurrent("bench.concurrent");
    std::atomic<int64_t> ran{0};
    for (auto _ : state)
        queue->async([&ran] { ran.fetch_add(1, std::memory_order_relaxed); });
    while (ran.load() < static_cast<int64_t>(state.iterations())) {
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ConcurrentAsync);

// A sync onto an idle serial queue, as the main-queue check and tests use it.
static void BM_SyncOnIdleSerialQueue(benchmark::State& state)
{
    auto queue = zentari::platform::DispatchQueue::serial("bench.sync");
    int64_t value = 0;
    for (auto _ : state)
        queue->sync([&value] { ++value; });
    benchmark::DoNotOptimize(value);
}
BENCHMARK(BM_SyncOnIdleSerialQueue);

BENCHMARK_MAIN();
