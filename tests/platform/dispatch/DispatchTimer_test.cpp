/*
 * Checks delayed blocks and repeating timers, mostly on a clock that moves only when a test
 * advances it, so deadlines are exact and no test sleeps through them. Advanced from the test's
 * own thread, the clock returns once the due blocks have run, and plain counters can be read right
 * after. Advanced from a block of the driver queue it only delivers them, which lets a test
 * cancel, drop or hold up work between its deadline and its run. The last tests use the steady
 * clock and therefore poll.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/DispatchTimer.h"
#include "platform/dispatch/ManualDispatchClock.h"
#include "tests/support/Gate.h"
#include "tests/support/WaitUntil.h"

using namespace std::chrono_literals;
using zentari::platform::DispatchClock;
using zentari::platform::DispatchQueue;
using zentari::platform::DispatchTimer;
using zentari::platform::ManualDispatchClock;
using zt::test::Gate;
using zt::test::waitUntil;

namespace {

class ManualTime : public ::testing::Test {
protected:
    // All queues made here share the fixture's clock, so a single advance moves them together.
    std::shared_ptr<DispatchQueue> queue(const std::string& label) { return DispatchQueue::serial(label, {.clock = clock}); }
    // Time since the clock was made, in milliseconds, as the blocks see it.
    long long elapsedMs() const { return std::chrono::duration_cast<std::chrono::milliseconds>(clock->now() - start).count(); }

    std::shared_ptr<ManualDispatchClock> clock = std::make_shared<ManualDispatchClock>();
    // Has to stay below `clock`, because members are initialized in the order they are declared.
    const DispatchClock::TimePoint start = clock->now();
};

}  // namespace

TEST_F(ManualTime, AfterRunsOnItsQueueOnceItsDelayHasPassed)
{
    auto target = queue("test.after");
    int runs = 0;
    bool onTarget = false;
    target->after(500ms, [&] {
        ++runs;
        onTarget = target->isCurrent();
    });

    // 499 ms is one short of the delay and 499 + 1 = 500 meets it exactly, so a deadline counts as
    // due when the clock reaches it. The later 10 s show that the block runs once.
    clock->advance(499ms);
    EXPECT_EQ(runs, 0);
    clock->advance(1ms);
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(onTarget);
    clock->advance(10s);
    EXPECT_EQ(runs, 1);
}

TEST_F(ManualTime, AdvanceFiresEverythingDueInDeadlineOrderWithTheClockAtEachDeadline)
{
    auto one = queue("test.one");
    auto two = queue("test.two");
    std::vector<std::string> seen;
    auto note = [&](std::string name) {
        return [&, name] { seen.push_back(name + "@" + std::to_string(elapsedMs())); };
    };
    one->after(3s, note("one"));
    two->after(1s, note("two"));
    one->after(2s, note("one"));
    two->after(2s, note("two"));
    // Armed by a delivered block, and due within the same step.
    one->after(1500ms, [&, one] {
        seen.push_back("chain@" + std::to_string(elapsedMs()));
        // Runs with the clock at 1500 ms, so the new deadline is 2500 ms. That is inside the 5 s
        // step still under way, and advance has to pick it up between the entries at 2000 and
        // 3000.
        one->after(1s, note("chained"));
    });

    clock->advance(5s);
    // The two entries at 2000 ms share a deadline and come in the order they were armed, "one"
    // first.
    EXPECT_EQ(seen, (std::vector<std::string>{"two@1000", "chain@1500", "one@2000", "two@2000", "chained@2500", "one@3000"}));
    EXPECT_EQ(elapsedMs(), 5000);
}

TEST_F(ManualTime, ZeroDelayWaitsForTheNextAdvance)
{
    auto target = queue("test.zero");
    int runs = 0;
    target->after(0ms, [&] { ++runs; });
    // If a zero delay put the block straight on the queue, this sync would have waited for it and
    // `runs` would already be 1.
    target->sync([] {});
    EXPECT_EQ(runs, 0);
    clock->advance(0ms);
    EXPECT_EQ(runs, 1);
}

TEST_F(ManualTime, CancelledAfterNeverStarts)
{
    auto target = queue("test.cancel-after");
    int runs = 0;
    auto item = target->after(1s, [&] { ++runs; });
    EXPECT_EQ(clock->pendingAlarms(), 1u);
    item.cancel();
    EXPECT_TRUE(item.isCancelled());
    // The alarm goes away with the cancel, not when its deadline comes.
    EXPECT_EQ(clock->pendingAlarms(), 0u);
    clock->advance(2s);
    EXPECT_EQ(runs, 0);
}

TEST_F(ManualTime, AfterCancelledWhileItWaitsOnItsBusyQueueNeverStarts)
{
    auto target = queue("test.busy");
    auto driver = DispatchQueue::serial("test.driver");
    Gate release;
    target->async([&] { release.wait(); });
    std::atomic<int> runs{0};
    auto item = target->after(1s, [&] { ++runs; });

    // From a queue's block, advance only delivers: the block now waits behind the busy one.
    driver->sync([&] { clock->advance(1s); });
    // The delay has passed and the block is queued, but the gate keeps it from starting, so the
    // cancel must still take effect.
    item.cancel();
    release.open();
    // Queued behind the cancelled block, so a block that was going to run would have done so by
    // the time this returns.
    target->sync([] {});
    EXPECT_EQ(runs.load(), 0);
}

TEST_F(ManualTime, AfterOnAQueueDroppedBeforeItFallsDueIsDroppedWithWhatItHolds)
{
    auto target = queue("test.gone");
    auto held = std::make_shared<int>(0);
    std::weak_ptr<int> watch = held;
    target->after(1s, [held] { ++*held; });
    // The waiting block now holds the only strong reference, so `watch` expires exactly when that
    // block is destroyed.
    held.reset();
    target.reset();

    clock->advance(1s);
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(clock->pendingAlarms(), 0u);
}

TEST_F(ManualTime, TimerWaitsForItsStartDelayThenTicksEveryInterval)
{
    auto target = queue("test.timer");
    std::vector<long long> ticks;
    auto timer = DispatchTimer::start(target, {.startDelay = 1s, .interval = 250ms, .leeway = 100ms}, [&] { ticks.push_back(elapsedMs()); });

    clock->advance(999ms);
    EXPECT_TRUE(ticks.empty());
    clock->advance(1ms);
    EXPECT_EQ(ticks, (std::vector<long long>{1000}));
    clock->advance(1s);
    // One second holds four intervals of 250 ms, and the tick that falls on its very end, at 2000,
    // is included. The leeway does not move ticks on this clock.
    EXPECT_EQ(ticks, (std::vector<long long>{1000, 1250, 1500, 1750, 2000}));
    EXPECT_EQ(timer->schedule().leeway, 100ms);
}

TEST_F(ManualTime, TimerWithoutIntervalTicksOnce)
{
    int runs = 0;
    auto timer = DispatchTimer::start(queue("test.once"), {.startDelay = 2s}, [&] { ++runs; });
    clock->advance(1min);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(clock->pendingAlarms(), 0u);
}

TEST_F(ManualTime, TimerCancelledFromItsOwnHandlerStopsAfterThatRun)
{
    int runs = 0;
    // Declared apart from the start call so the handler can refer to it; it is filled in before
    // the first advance, and so before any tick.
    std::shared_ptr<DispatchTimer> timer;
    timer = DispatchTimer::start(queue("test.self-cancel"), {.startDelay = 1s, .interval = 1s}, [&] {
        if (++runs == 3)
            timer->cancel();
    });

    // Ten ticks would fit into this step. The cancel in the third has to stop the rest while the
    // same advance is still going on.
    clock->advance(10s);
    EXPECT_EQ(runs, 3);
    EXPECT_TRUE(timer->isCancelled());
    EXPECT_EQ(clock->pendingAlarms(), 0u);
}

TEST_F(ManualTime, TimerCancelledOrDroppedFromOutsideStopsAndReleasesItsHandler)
{
    for (bool drop : {false, true}) {
        int runs = 0;
        auto held = std::make_shared<int>(0);
        std::weak_ptr<int> watch = held;
        auto timer = DispatchTimer::start(queue("test.stop"), {.startDelay = 1s, .interval = 1s}, [&runs, held] { ++runs; });
        held.reset();
        clock->advance(2s);
        ASSERT_EQ(runs, 2);

        if (drop)
            timer.reset();
        else
            timer->cancel();
        clock->advance(5s);
        EXPECT_EQ(runs, 2) << (drop ? "dropped" : "cancelled");
        // The handler holds the last strong reference, so this shows that stopping the timer also
        // destroys the handler.
        EXPECT_TRUE(watch.expired()) << (drop ? "dropped" : "cancelled");
        EXPECT_EQ(clock->pendingAlarms(), 0u);
    }
}

TEST_F(ManualTime, TimerDroppedWhileItsRunWaitsOnABusyQueueDoesNotRun)
{
    auto target = queue("test.busy-timer");
    auto driver = DispatchQueue::serial("test.driver");
    Gate release;
    target->async([&] { release.wait(); });
    std::atomic<int> runs{0};
    auto timer = DispatchTimer::start(target, {.startDelay = 1s, .interval = 1s}, [&] { ++runs; });

    driver->sync([&] { clock->advance(1s); });
    // The tick has been delivered but waits behind the gate, so dropping the timer has to hold
    // back a run that is already queued.
    timer.reset();
    release.open();
    target->sync([] {});
    EXPECT_EQ(runs.load(), 0);
}

TEST_F(ManualTime, TimerHandlerHoldsItsTargetWeakly)
{
    struct Target {
        int ticks = 0;
    };
    auto target = std::make_shared<Target>();
    // The handler is given the target as a reference and captures nothing, so the timer does not
    // keep the target alive.
    auto timer = DispatchTimer::start(queue("test.weak"), {.startDelay = 1s, .interval = 1s}, std::weak_ptr<Target>(target),
                                      [](Target& t) { ++t.ticks; });
    clock->advance(2s);
    EXPECT_EQ(target->ticks, 2);

    std::weak_ptr<Target> watch = target;
    target.reset();
    EXPECT_TRUE(watch.expired());
    // Moves past two more deadlines with the target gone. There is no count left to compare; the
    // handler must simply not be called without a target.
    clock->advance(2s);
}

TEST_F(ManualTime, TimerNeverRunsTwiceAtOnceAndFoldsTicksThatCameWhileItRan)
{
    // Concurrent on purpose: on a serial queue the queue itself would prevent overlap, and the
    // timer's own rule would go untested.
    auto target = DispatchQueue::concurrent("test.fold", {.clock = clock});
    auto driver = DispatchQueue::serial("test.driver");
    std::atomic<int> running{0};
    std::atomic<int> mostAtOnce{0};
    std::atomic<int> runs{0};
    Gate entered;
    Gate release;
    auto timer = DispatchTimer::start(target, {.startDelay = 1s, .interval = 1s}, [&] {
        mostAtOnce = std::max(mostAtOnce.load(), ++running);
        if (++runs == 1) {
            entered.open();
            release.wait();
        }
        --running;
    });

    // Advancing from the test's thread would wait for the first run, which stays inside the
    // handler until `release` opens further down.
    driver->sync([&] { clock->advance(1s); });
    ASSERT_TRUE(entered.wait());
    // Ten more ticks fall due, at 2 s to 11 s, while the first run is held. They fold into one
    // further run, so the total is 2 and not 11.
    driver->sync([&] { clock->advance(10s); });
    release.open();

    ASSERT_TRUE(waitUntil([&] { return runs.load() == 2 && running.load() == 0; }));
    target->sync([] {});
    timer->cancel();
    EXPECT_EQ(runs.load(), 2);
    EXPECT_EQ(mostAtOnce.load(), 1);
}

TEST(SteadyClock, AfterAndTimerFireOnRealTime)
{
    auto queue = DispatchQueue::serial("test.steady");
    Gate afterRan;
    queue->after(1ms, [&] { afterRan.open(); });
    std::atomic<int> ticks{0};
    auto timer = DispatchTimer::start(queue, {.startDelay = 1ms, .interval = 1ms, .leeway = 1ms}, [&] { ++ticks; });

    EXPECT_TRUE(afterRan.wait());
    EXPECT_TRUE(waitUntil([&] { return ticks.load() >= 3; }));
    timer->cancel();
    const int stoppedAt = ticks.load();
    queue->sync([] {});
    // A run under way at the cancel may still add its tick after `stoppedAt` was read. Runs of one
    // timer do not overlap, so it can be one at most.
    EXPECT_LE(ticks.load(), stoppedAt + 1);
}

TEST(SteadyClock, CancelledAfterReleasesItsBlockWithoutWaitingForItsTime)
{
    auto queue = DispatchQueue::serial("test.steady-cancel");
    auto held = std::make_shared<int>(0);
    std::weak_ptr<int> watch = held;
    // An hour is far longer than the poll below lasts, so the reference can go in time only if the
    // cancel itself releases the block.
    auto item = queue->after(1h, [held] { ++*held; });
    held.reset();
    item.cancel();
    EXPECT_TRUE(waitUntil([&] { return watch.expired(); }));
}
