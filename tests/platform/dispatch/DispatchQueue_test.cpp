/*
 * Runs serial and concurrent queues on real threads and checks order, overlap, nested sync,
 * exceptions, lifetime and thread priority. Blocks report through captured locals, so a test first
 * makes sure they are done, by a gate, by polling, or by an empty sync that a serial queue runs
 * after everything queued before it. Plain variables are shared where a serial queue or such a
 * wait already orders the accesses; atomics and mutexes cover the rest.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/DispatchWorkerPool.h"
#include "platform/dispatch/ManualDispatchClock.h"
#include "tests/support/Gate.h"
#include "tests/support/WaitUntil.h"

using zentari::platform::DispatchQueue;
using zt::test::Gate;
using zt::test::waitUntil;

namespace {

// Counts blocks running at once and remembers the most seen.
struct Overlap {
    std::atomic<int> now{0};
    std::atomic<int> most{0};

    // Raises `most` without a lock. A failed exchange reloads `seen`, and the loop ends as soon as
    // another thread has stored something at least as large: with 3 already stored, a thread that
    // counted 2 leaves it alone.
    void enter()
    {
        const int running = ++now;
        int seen = most.load();
        while (running > seen && !most.compare_exchange_weak(seen, running)) {
        }
    }
    void leave() { --now; }
};

}  // namespace

TEST(DispatchQueue, SerialQueueRunsEachProducersBlocksInOrderAndOneAtATime)
{
    auto queue = DispatchQueue::serial("test.serial");
    constexpr int kProducers = 4;
    constexpr int kBlocks = 500;
    Overlap overlap;
    // Touched only from the queue's blocks: the sanitizer sees any overlap as a race.
    std::vector<std::pair<int, int>> seen;

    std::vector<std::thread> producers;
    for (int producer = 0; producer < kProducers; ++producer) {
        producers.emplace_back([&, producer] {
            for (int i = 0; i < kBlocks; ++i) {
                // `producer` and `i` are copied because the loop has moved on, or the thread has
                // ended, by the time the block runs.
                queue->async([&, producer, i] {
                    overlap.enter();
                    seen.emplace_back(producer, i);
                    overlap.leave();
                });
            }
        });
    }
    for (auto& producer : producers)
        producer.join();
    // The producers are joined, so all 4 * 500 = 2000 blocks are queued ahead of this empty one.
    // Once it returns, `seen` is complete and can be read without a lock.
    queue->sync([] {});

    ASSERT_EQ(seen.size(), size_t(kProducers * kBlocks));
    EXPECT_EQ(overlap.most.load(), 1);
    // Holds the index expected next from each producer, since the order between producers is left
    // open: (0,0), (1,0), (0,1) passes, while (0,1) ahead of (0,0) fails.
    std::vector<int> next(kProducers, 0);
    for (const auto& [producer, i] : seen)
        ASSERT_EQ(i, next[producer]++) << "producer " << producer;
}

TEST(DispatchQueue, ConcurrentQueueRunsBlocksAtTheSameTime)
{
    auto queue = DispatchQueue::concurrent("test.concurrent");
    constexpr int kBlocks = 4;
    std::atomic<int> arrived{0};
    std::atomic<int> metTheOthers{0};
    Gate allArrived;
    // Each block waits for all the others: they can only meet when they run side by side.
    for (int i = 0; i < kBlocks; ++i) {
        queue->async([&] {
            if (++arrived == kBlocks)
                allArrived.open();
            if (allArrived.wait())
                ++metTheOthers;
        });
    }
    EXPECT_TRUE(waitUntil([&] { return metTheOthers.load() == kBlocks; }));
}

TEST(DispatchQueue, SyncFromAnotherQueueWaitsForEarlierBlocksAndRunsOnTheTarget)
{
    auto caller = DispatchQueue::serial("test.caller");
    auto target = DispatchQueue::serial("test.target");
    Gate release;
    std::vector<int> order;
    // Keeps the target busy, so the second block has to queue behind it and a sync cannot take the
    // idle path.
    target->async([&] {
        release.wait();
        order.push_back(1);
    });
    target->async([&] { order.push_back(2); });

    bool targetWasCurrent = false;
    bool callerWasStillHeld = false;
    std::string label;
    Gate syncReturned;
    caller->async([&] {
        target->sync([&] {
            order.push_back(3);
            targetWasCurrent = target->isCurrent();
            callerWasStillHeld = caller->isCurrent();
            label = DispatchQueue::currentLabel();
        });
        order.push_back(4);
        syncReturned.open();
    });
    // It makes no difference whether the caller has reached its sync by now: 1 and 2 were queued
    // before the caller's block was even handed over, so 3 comes after them in either case.
    release.open();

    ASSERT_TRUE(syncReturned.wait());
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_TRUE(targetWasCurrent);
    // A queue blocked in a sync still counts as current for the block it waits on, because its own
    // block has not ended.
    EXPECT_TRUE(callerWasStillHeld);
    EXPECT_EQ(label, "test.target");
}

TEST(DispatchQueue, SyncOntoAQueueTheThreadAlreadyRunsRunsInline)
{
    auto a = DispatchQueue::serial("test.a");
    auto b = DispatchQueue::serial("test.b");
    auto c = DispatchQueue::concurrent("test.c");
    struct Case {
        const char* name;
        std::function<void(std::function<void()>)> reach;
    };
    // Each path ends inside a block that `a` already runs, and syncs onto `a` once more from there.
    const std::vector<Case> cases = {
        {"from a block of a", [&](auto body) { a->async(body); }},
        {"a, then b by sync", [&](auto body) { a->async([=] { b->sync(body); }); }},
        {"a, b and concurrent c by sync", [&](auto body) { a->async([=] { b->sync([=] { c->sync(body); }); }); }},
    };
    for (const auto& test : cases) {
        Gate done;
        bool ranInline = false;
        test.reach([&] {
            // If this sync were queued behind the block of `a` that is waiting for it, neither
            // could go on and `done` would never open. With b and c in between, the queue has to
            // look along the whole chain of syncs and not just at the innermost one.
            a->sync([&] { ranInline = a->isCurrent(); });
            done.open();
        });
        ASSERT_TRUE(done.wait()) << test.name;
        EXPECT_TRUE(ranInline) << test.name;
    }
}

TEST(DispatchQueue, SyncOnAnIdleSerialQueueRunsOnTheCallingThreadAsThatQueue)
{
    // Nothing else is queued here, so no switch to another thread is needed, yet the block must
    // still see the queue as current.
    auto queue = DispatchQueue::serial("test.idle");
    std::thread::id ranOn;
    bool current = false;
    queue->sync([&] {
        ranOn = std::this_thread::get_id();
        current = queue->isCurrent();
    });
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    EXPECT_TRUE(current);
}

TEST(DispatchQueue, TellsWhichQueueTheThreadRuns)
{
    auto outer = DispatchQueue::serial("test.outer");
    auto inner = DispatchQueue::concurrent("test.inner");
    // The test's own thread runs no queue's block, which shows as a null pointer and an empty
    // label. The same is checked again at the end, to show that sync puts the state back.
    EXPECT_EQ(DispatchQueue::current(), nullptr);
    EXPECT_EQ(DispatchQueue::currentLabel(), "");
    EXPECT_FALSE(outer->isCurrent());

    DispatchQueue* inOuter = nullptr;
    DispatchQueue* inInner = nullptr;
    // The flags start out opposite to what is expected, so a block that never ran fails the test
    // as well.
    bool outerHeldInInner = false;
    bool innerCurrentInOuter = true;
    std::string innerLabel;
    outer->sync([&] {
        inOuter = DispatchQueue::current();
        innerCurrentInOuter = inner->isCurrent();
        inner->sync([&] {
            inInner = DispatchQueue::current();
            outerHeldInInner = outer->isCurrent();
            innerLabel = DispatchQueue::currentLabel();
        });
    });
    // current() names the innermost queue, while isCurrent() is also true for a queue further out
    // in the chain.
    EXPECT_EQ(inOuter, outer.get());
    EXPECT_FALSE(innerCurrentInOuter);
    EXPECT_EQ(inInner, inner.get());
    EXPECT_TRUE(outerHeldInInner);
    EXPECT_EQ(innerLabel, "test.inner");
    EXPECT_EQ(DispatchQueue::current(), nullptr);
}

TEST(DispatchQueue, ExceptionsEscapingBlocksAreCaughtReportedAndTheQueueGoesOn)
{
    std::mutex mutex;
    std::vector<std::string> reports;
    // May be called from the threads of two queues at once, hence the lock around `reports`.
    DispatchQueue::setUncaughtExceptionHandler([&](const std::string& label, std::exception_ptr exception) {
        std::string what = "not a std::exception";
        try {
            // An exception_ptr shows its content only when rethrown. The thrown 42 is no
            // std::exception, so it lands in the catch-all and keeps the default text.
            std::rethrow_exception(exception);
        } catch (const std::exception& e) {
            what = e.what();
        } catch (...) {
        }
        std::lock_guard lock(mutex);
        reports.push_back(label + ": " + what);
    });

    auto serial = DispatchQueue::serial("test.throws");
    auto concurrent = DispatchQueue::concurrent("test.throws-concurrently");
    serial->async([] { throw std::runtime_error("from async"); });
    serial->async([] { throw 42; });
    serial->sync([] { throw std::logic_error("from sync"); });
    concurrent->async([] { throw std::runtime_error("concurrent"); });
    bool ranAfter = false;
    serial->sync([&] { ranAfter = true; });
    // The serial queue's syncs say nothing about the concurrent block, whose report may still be
    // on its way.
    EXPECT_TRUE(waitUntil([&] {
        std::lock_guard lock(mutex);
        return reports.size() == 4;
    }));
    // The handler refers to this test's mutex and vector, so it has to be taken out before they
    // go.
    DispatchQueue::setUncaughtExceptionHandler(nullptr);

    EXPECT_TRUE(ranAfter);
    std::lock_guard lock(mutex);
    // The concurrent report may land anywhere among the others, so both sides are compared sorted.
    // "test.throws-concurrently" comes first because '-' sorts before ':'.
    std::sort(reports.begin(), reports.end());
    EXPECT_EQ(reports, (std::vector<std::string>{"test.throws-concurrently: concurrent", "test.throws: from async", "test.throws: from sync",
                                                 "test.throws: not a std::exception"}));
}

TEST(DispatchQueue, DroppedQueueStillRunsItsQueuedBlocksAndThenGoes)
{
    for (bool serial : {true, false}) {
        auto queue = serial ? DispatchQueue::serial("test.dropped") : DispatchQueue::concurrent("test.dropped");
        std::weak_ptr<DispatchQueue> watch = queue;
        Gate release;
        std::atomic<int> ran{0};
        // Blocks the serial queue, so its other 100 blocks are still waiting when the last outside
        // reference is dropped. This one and those make the 101 expected below.
        queue->async([&] {
            release.wait();
            ++ran;
        });
        for (int i = 0; i < 100; ++i)
            queue->async([&] { ++ran; });
        queue.reset();

        release.open();
        EXPECT_TRUE(waitUntil([&] { return ran.load() == 101; })) << (serial ? "serial" : "concurrent");
        EXPECT_TRUE(waitUntil([&] { return watch.expired(); })) << (serial ? "serial" : "concurrent");
    }
}

TEST(DispatchQueue, QueueWhoseLastReferenceIsItsOwnBlockGoesAfterThatBlock)
{
    auto queue = DispatchQueue::serial("test.self-owned");
    std::weak_ptr<DispatchQueue> watch = queue;
    Gate ran;
    // The block owns a reference to the queue that holds the block. The cycle ends when the block
    // is destroyed after its run, so a queue that kept finished blocks would never expire.
    queue->async([queue, &ran] {
        EXPECT_TRUE(queue->isCurrent());
        ran.open();
    });
    queue.reset();
    EXPECT_TRUE(ran.wait());
    EXPECT_TRUE(waitUntil([&] { return watch.expired(); }));
}

TEST(DispatchQueue, KeepsItsLabelKindHintsAndClock)
{
    auto clock = std::make_shared<zentari::platform::ManualDispatchClock>();
    auto queue = DispatchQueue::concurrent("test.hints", {zentari::platform::DispatchQualityOfService::Utility, -15, clock});
    EXPECT_EQ(queue->label(), "test.hints");
    EXPECT_FALSE(queue->isSerial());
    EXPECT_EQ(queue->qualityOfService(), zentari::platform::DispatchQualityOfService::Utility);
    EXPECT_EQ(queue->relativePriority(), -15);
    EXPECT_EQ(queue->clock(), clock);
    EXPECT_EQ(DispatchQueue::serial("test.default")->clock(), zentari::platform::DispatchClock::steady());
}

TEST(DispatchQueue, ManyThreadsHandingWorkToQueuesThatSyncWithEachOther)
{
    auto a = DispatchQueue::serial("test.stress-a");
    auto b = DispatchQueue::serial("test.stress-b");
    auto c = DispatchQueue::concurrent("test.stress-c");
    // Plain ints are enough, because `onA` is changed only by blocks running on `a` and `onB` only
    // by blocks running on `b`, where they take turns. Blocks of the concurrent `c` can overlap,
    // so `onC` is atomic.
    int onA = 0;
    int onB = 0;
    std::atomic<int> onC{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 300; ++i) {
                // Each thread makes 300 rounds, 75 for each of the four cases whatever its `t`, so
                // six threads give 450 of each. `onA` grows in three cases and `onB` in two.
                switch ((t + i) % 4) {
                case 0:
                    a->async([&] { ++onA; });
                    break;
                case 1:
                    b->async([&] { b->sync([&] { ++onB; }); });
                    break;
                case 2:
                    c->async([&] { a->sync([&] { ++onA; }); ++onC; });
                    break;
                default:
                    // Syncs go from c to a and from a to b, and none goes from b back to a. Keep
                    // it so: a sync in that direction could leave the two queues waiting for each
                    // other.
                    a->sync([&] { b->sync([&] { ++onA, ++onB; }); });
                    break;
                }
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    // `onC` is raised after the nested sync onto `a`, so at 450 those additions to `onA` are done
    // as well. The empty syncs that follow wait for what was queued with async.
    EXPECT_TRUE(waitUntil([&] { return onC.load() == 450; }));
    a->sync([] {});
    b->sync([] {});
    a->sync([&] { EXPECT_EQ(onA, 450 * 3); });
    b->sync([&] { EXPECT_EQ(onB, 450 * 2); });
}

namespace {

// Linux keeps a nice value per thread, and getpriority given a thread id reads the value of that
// one thread.
int threadNiceValue()
{
    return getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
}

}  // namespace

// Background work runs at a raised nice value; work it hands to other queues does not inherit it,
// also on threads that had to be started for that work while every other thread was busy. In a
// fresh process (a re-executed child), so that no idle thread of earlier tests takes the work.
[[noreturn]] void backgroundWorkAndWhatItStarts()
{
    const int processNice = getpriority(PRIO_PROCESS, static_cast<id_t>(getpid()));
    auto background = DispatchQueue::serial(
        "test.background", {.qos = zentari::platform::DispatchQualityOfService::Background, .relativePriority = 0, .clock = nullptr});
    auto normal = DispatchQueue::concurrent("test.normal");
    constexpr int kNormalBlocks = 8;
    std::mutex mutex;
    std::vector<int> normalNiceValues;
    int backgroundNice = 0;
    Gate allRunning, release, backgroundDone;
    std::atomic<int> running{0};
    background->async([&] {
        // On Linux a new thread starts with the nice value of the thread that creates it, so
        // threads started from this block would stay lowered unless the pool prevents it.
        backgroundNice = threadNiceValue();
        // Each block waits until all run at once, so the pool must start threads for them here.
        for (int i = 0; i < kNormalBlocks; ++i)
            normal->async([&] {
                {
                    std::lock_guard lock(mutex);
                    normalNiceValues.push_back(threadNiceValue());
                }
                if (++running == kNormalBlocks)
                    allRunning.open();
                release.wait();
            });
        backgroundDone.open();
    });
    // `release` opens only after all eight blocks have met, so no thread can have served two of
    // them.
    bool ran = backgroundDone.wait() && allRunning.wait();
    release.open();
    std::lock_guard lock(mutex);
    // 19 is the highest nice value Linux has, so a process already at 19 stays there whatever the
    // increment.
    bool lowered = backgroundNice == std::min(19, processNice + zentari::platform::DispatchWorkerPool::kBackgroundNiceIncrement) &&
                   backgroundNice == zentari::platform::DispatchWorkerPool::backgroundNiceValue();
    bool othersAtProcessPriority = normalNiceValues.size() == size_t(kNormalBlocks) &&
                                   std::all_of(normalNiceValues.begin(), normalNiceValues.end(),
                                               [&](int nice) { return nice == processNice; });
    // Leaves at once, without running static destructors or exit handlers while the pool's threads
    // are still there. The exit status carries the whole verdict to the parent.
    _exit(ran && lowered && othersAtProcessPriority ? 0 : 1);
}

TEST(DispatchQueue, BackgroundBlocksRunLoweredAndWhatTheyStartRunsAtTheProcessPriority)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(backgroundWorkAndWhatItStarts(), ::testing::ExitedWithCode(0), "");
}
