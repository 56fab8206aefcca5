#include <benchmark/benchmark.h>

#include <memory>

#include "platform/standins/runtime/ClassBuilder.h"
#include "platform/standins/runtime/MessageSend.h"
#include "platform/standins/runtime/Runtime.h"

using namespace zentari::platform::runtime;

namespace {

struct Shape {
    virtual ~Shape() = default;
    virtual int sides(int scale) const = 0;
};

// Two implementations, out of line, chosen at run time: with one visible implementation the
// compiler devirtualises the call speculatively and inlines it, and the reference measures nothing.
struct Square final : Shape {
    __attribute__((noinline)) int sides(int scale) const override { return 4 * scale; }
};

struct Triangle final : Shape {
    __attribute__((noinline)) int sides(int scale) const override { return 3 * scale; }
};

Class* squareClass()
{
    static Class* cls = ClassBuilder("BenchSquare", rootClass())
                            .instanceMethod("sides:", [](Object*, int scale) -> int { return 4 * scale; })
                            .registerClass();
    return cls;
}

// Three levels below the class that defines the method.
Class* deepClass()
{
    static Class* cls = [] {
        Class* c = squareClass();
        for (const char* name : {"BenchDeep1", "BenchDeep2", "BenchDeep3"})
            c = ClassBuilder(name, c).registerClass();
        return c;
    }();
    return cls;
}

}  // namespace

static void BM_VirtualCall(benchmark::State& state)
{
    Square square;
    Triangle triangle;
    Shape* shapes[] = {&square, &triangle};
    volatile size_t pick = 0;
    int scale = 1;
    for (auto _ : state) {
        Shape* target = shapes[pick];
        benchmark::DoNotOptimize(target);
        benchmark::DoNotOptimize(target->sides(scale));
    }
}
BENCHMARK(BM_VirtualCall);

static void BM_MsgSend(benchmark::State& state)
{
    Id square = squareClass()->createInstance();
    static const Selector sides = Selector::named("sides:");
    int scale = 1;
    for (auto _ : state)
        benchmark::DoNotOptimize(msgSend<int>(square, sides, scale));
}
BENCHMARK(BM_MsgSend);

static void BM_MsgSendInherited(benchmark::State& state)
{
    Id deep = deepClass()->createInstance();
    static const Selector sides = Selector::named("sides:");
    int scale = 1;
    for (auto _ : state)
        benchmark::DoNotOptimize(msgSend<int>(deep, sides, scale));
}
BENCHMARK(BM_MsgSendInherited);

static void BM_MsgSendThreaded(benchmark::State& state)
{
    static Id square = squareClass()->createInstance();
    static const Selector sides = Selector::named("sides:");
    int scale = 1;
    for (auto _ : state)
        benchmark::DoNotOptimize(msgSend<int>(square, sides, scale));
}
BENCHMARK(BM_MsgSendThreaded)->Threads(4);

static void BM_RespondsToSelector(benchmark::State& state)
{
    Id square = squareClass()->createInstance();
    static const Selector sides = Selector::named("sides:");
    for (auto _ : state)
        benchmark::DoNotOptimize(respondsToSelector(square, sides));
}
BENCHMARK(BM_RespondsToSelector);

BENCHMARK_MAIN();
