/*
 * Tests how a ReachabilityNotifier turns probe answers, change messages and passing time into
 * callbacks, without a real network. Fixture joins it to a scripted probe, a hand-driven change
 * source and a manual clock, so debounce, re-check and result age move only when a test advances
 * the clock. Callbacks land on a real serial queue, where Recorder collects them. A typical test
 * starts the notifier, waits for the first callback, changes the probe's answer, signals a change,
 * advances the clock and reads settled(). The answer timeout runs in real time, as do the waits
 * and sleeps.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/ManualDispatchClock.h"
#include "platform/net/NetworkChangeSource.h"
#include "platform/net/ReachabilityNotifier.h"
#include "platform/net/ReachabilityProbe.h"
#include "tests/support/Gate.h"
#include "tests/support/WaitUntil.h"

using namespace std::chrono_literals;
using zentari::platform::DispatchQueue;
using zentari::platform::ManualDispatchClock;
using zentari::platform::ReachabilityNotifier;
using zt::test::Gate;
using zt::test::waitUntil;

namespace {

// Answers what the test says; can be held inside a call to play a slow resolver.
class ScriptedProbe : public zentari::platform::ReachabilityProbe {
public:
    // A call counts as entered before it can be held and as a call only once it is let go, so a
    // held probe shows entered 1 and calls 0. The wait gives up the mutex, which lets a test
    // change the answer meanwhile; the level is read after the wait, so the latest one is
    // returned.
    bool isReachable(const std::string& host) override
    {
        std::unique_lock lock(mutex_);
        hosts_.push_back(host);
        ++entered_;
        entry_.notify_all();
        released_.wait(lock, [&] { return !holding_; });
        // Counted before the throw, so a failing call is included in calls().
        ++calls_;
        if (throws_)
            throw std::runtime_error("probe failed");
        return reachable_;
    }

    void setReachable(bool reachable)
    {
        std::lock_guard lock(mutex_);
        reachable_ = reachable;
    }
    void setThrows(bool throws)
    {
        std::lock_guard lock(mutex_);
        throws_ = throws;
    }
    void hold()
    {
        std::lock_guard lock(mutex_);
        holding_ = true;
    }
    void release()
    {
        std::lock_guard lock(mutex_);
        holding_ = false;
        released_.notify_all();
    }
    // Waits until the number of calls that began reaches `count`.
    bool waitEntered(int count)
    {
        // The 10 s limit turns a probe that never begins into a false result instead of a hang.
        // The count runs from the probe's creation, not from this call.
        std::unique_lock lock(mutex_);
        return entry_.wait_for(lock, 10s, [&] { return entered_ >= count; });
    }
    int calls() const
    {
        std::lock_guard lock(mutex_);
        return calls_;
    }
    std::vector<std::string> hosts() const
    {
        std::lock_guard lock(mutex_);
        return hosts_;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable entry_;
    std::condition_variable released_;
    bool reachable_ = true;
    bool throws_ = false;
    bool holding_ = false;
    int entered_ = 0;
    int calls_ = 0;
    std::vector<std::string> hosts_;
};

// A change source the test triggers by hand.
class ManualChangeSource : public zentari::platform::NetworkChangeSource {
public:
    // With canWatch false, start() refuses and keeps no listener, so change() does nothing.
    explicit ManualChangeSource(bool canWatch = true) : canWatch_(canWatch) {}

    bool start(Listener listener) override
    {
        std::lock_guard lock(mutex_);
        ++starts_;
        if (canWatch_)
            listener_ = std::move(listener);
        return canWatch_;
    }
    void stop() override
    {
        // Takes the mutex that change() holds while it runs the listener. Once stop() returns, no
        // listener call is running and none will follow until the next successful start().
        std::lock_guard lock(mutex_);
        ++stops_;
        listener_ = nullptr;
    }
    // Tells of a change, as the kernel would from the source's thread.
    void change()
    {
        // Held across the listener call, so a listener must not call back into this source on the
        // same thread: the mutex is not recursive.
        std::lock_guard lock(mutex_);
        if (listener_)
            listener_();
    }
    bool watching() const
    {
        std::lock_guard lock(mutex_);
        return listener_ != nullptr;
    }
    int starts() const
    {
        std::lock_guard lock(mutex_);
        return starts_;
    }

private:
    const bool canWatch_;
    mutable std::mutex mutex_;
    Listener listener_;
    int starts_ = 0;
    int stops_ = 0;
};

// What the callback saw, and whether each call ran on the queue it was meant to.
class Recorder {
public:
    explicit Recorder(std::shared_ptr<DispatchQueue> queue) : queue_(std::move(queue)) {}

    ReachabilityNotifier::Callback callback()
    {
        return [this](bool reachable) {
            std::lock_guard lock(mutex_);
            seen_.push_back(reachable);
            // Stays false after a single call off the queue, so a later correct call cannot hide
            // it.
            onQueue_ = onQueue_ && queue_->isCurrent();
            arrived_.notify_all();
        };
    }
    // Counts from the recorder's creation, across restarts: after stop and a second start, a test
    // waits for 2, not 1.
    bool waitFor(std::size_t count)
    {
        std::unique_lock lock(mutex_);
        return arrived_.wait_for(lock, 10s, [&] { return seen_.size() >= count; });
    }
    // Everything delivered so far, once the queue ran what it holds.
    std::vector<bool> settled()
    {
        // An empty block on a serial queue returns only after the blocks queued before it have
        // run. It must come before the lock, since those callbacks take the same mutex, and it
        // would deadlock if called on the queue itself.
        queue_->sync([] {});
        std::lock_guard lock(mutex_);
        return seen_;
    }
    bool allOnQueue() const
    {
        std::lock_guard lock(mutex_);
        return onQueue_;
    }

private:
    const std::shared_ptr<DispatchQueue> queue_;
    mutable std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<bool> seen_;
    bool onQueue_ = true;
};

// Spaced so that stepping by one interval does not reach the next. The debounce steps in
// ReportsEachChangeOnceAfterTheDebounce add up to 900 ms, far below the 30 s re-check, so the
// probe calls counted there come from change messages alone.
constexpr auto kDebounce = 300ms;
constexpr auto kRecheck = 30s;
constexpr auto kLifetime = 2s;

struct Fixture {
    // The short default timeout suits tests that poll for an answer. Tests that expect
    // reachableNow() itself to bring the fresh answer pass 10 s.
    explicit Fixture(bool canWatch = true, std::chrono::milliseconds answerTimeout = 10ms)
        : source(std::make_shared<ManualChangeSource>(canWatch)),
          notifier("api.example.test", ReachabilityNotifier::Options{.probe = probe,
                                                                      .changeSource = source,
                                                                      .clock = clock,
                                                                      .debounce = kDebounce,
                                                                      .recheckInterval = kRecheck,
                                                                      .resultLifetime = kLifetime,
                                                                      .answerTimeout = answerTimeout})
    {
    }

    // Member order matters. The notifier's options use clock, probe and source, and recorder needs
    // queue, so these come first. Destruction runs in reverse, so the notifier goes before the
    // recorder its callback points to.
    std::shared_ptr<ManualDispatchClock> clock = std::make_shared<ManualDispatchClock>();
    std::shared_ptr<ScriptedProbe> probe = std::make_shared<ScriptedProbe>();
    std::shared_ptr<ManualChangeSource> source;
    std::shared_ptr<DispatchQueue> queue = DispatchQueue::serial("test.reachability.callbacks");
    Recorder recorder{queue};
    ReachabilityNotifier notifier;

    bool start() { return notifier.start(queue, recorder.callback()); }
};

}  // namespace

TEST(ReachabilityNotifier, FirstCallbackAfterStartTellsTheCurrentLevelOnTheCallersQueue)
{
    for (const bool reachable : {true, false}) {
        SCOPED_TRACE(reachable);
        Fixture f;
        f.probe->setReachable(reachable);

        EXPECT_TRUE(f.start());
        EXPECT_TRUE(f.notifier.isStarted());
        // The clock has not moved, so the first callback must not depend on the debounce or the
        // re-check interval.
        ASSERT_TRUE(f.recorder.waitFor(1));
        EXPECT_EQ(f.recorder.settled(), std::vector<bool>{reachable});
        EXPECT_TRUE(f.recorder.allOnQueue());
        EXPECT_EQ(f.probe->hosts().front(), "api.example.test");

        // Each start is level-triggered again, even with an unchanged level.
        f.notifier.stop();
        f.start();
        ASSERT_TRUE(f.recorder.waitFor(2));
        EXPECT_EQ(f.recorder.settled(), (std::vector<bool>{reachable, reachable}));
    }
}

TEST(ReachabilityNotifier, ReportsEachChangeOnceAfterTheDebounce)
{
    Fixture f;
    f.start();
    ASSERT_TRUE(f.recorder.waitFor(1));
    // A baseline, so the checks below do not depend on how many probe calls starting takes.
    const int afterStart = f.probe->calls();

    // A burst of routing messages is one re-check, made once the debounce has passed.
    f.probe->setReachable(false);
    for (int i = 0; i < 5; ++i)
        f.source->change();
    // At 299 ms nothing may have run; the next millisecond completes the 300. The call count is
    // read straight after advance(), so the test relies on the due check having finished when
    // advance() returns.
    f.clock->advance(kDebounce - 1ms);
    EXPECT_EQ(f.probe->calls(), afterStart);
    f.clock->advance(1ms);
    EXPECT_EQ(f.probe->calls(), afterStart + 1);
    EXPECT_EQ(f.recorder.settled(), (std::vector<bool>{true, false}));

    // A change that leaves the level as it was is checked but not reported.
    f.source->change();
    f.clock->advance(kDebounce);
    EXPECT_EQ(f.probe->calls(), afterStart + 2);
    EXPECT_EQ(f.recorder.settled(), (std::vector<bool>{true, false}));

    f.probe->setReachable(true);
    f.source->change();
    f.clock->advance(kDebounce);
    EXPECT_EQ(f.recorder.settled(), (std::vector<bool>{true, false, true}));
    EXPECT_TRUE(f.recorder.allOnQueue());
}

TEST(ReachabilityNotifier, PeriodicRecheckFindsARecoveryThatNoRoutingMessageAnnounced)
{
    // Also when the network changes cannot be watched at all: start says so and keeps checking.
    for (const bool canWatch : {true, false}) {
        SCOPED_TRACE(canWatch);
        Fixture f(canWatch);
        f.probe->setReachable(false);
        EXPECT_EQ(f.start(), canWatch);
        ASSERT_TRUE(f.recorder.waitFor(1));

        f.probe->setReachable(true);
        // No change() is called here, so only the re-check timer can find the new level.
        f.clock->advance(kRecheck);
        EXPECT_EQ(f.recorder.settled(), (std::vector<bool>{false, true}));

        // The second interval shows that the timer repeats, and that an unchanged level costs a
        // probe call but gives no callback.
        const int calls = f.probe->calls();
        f.clock->advance(kRecheck);
        EXPECT_EQ(f.probe->calls(), calls + 1);
        EXPECT_EQ(f.recorder.settled(), (std::vector<bool>{false, true}));
    }
}

TEST(ReachabilityNotifier, NothingIsCheckedOrReportedAfterStop)
{
    Fixture f;
    f.start();
    ASSERT_TRUE(f.recorder.waitFor(1));
    f.notifier.stop();
    EXPECT_FALSE(f.notifier.isStarted());
    EXPECT_FALSE(f.source->watching());
    const int calls = f.probe->calls();

    f.probe->setReachable(false);
    f.source->change();
    // Three intervals, 90 s, would expose a re-check timer that outlived stop().
    f.clock->advance(kRecheck * 3);
    EXPECT_EQ(f.probe->calls(), calls);
    EXPECT_EQ(f.recorder.settled(), std::vector<bool>{true});
}

TEST(ReachabilityNotifier, StopDropsACallbackThatWasPostedButHadNotRun)
{
    Fixture f;
    Gate queueFree;
    // Blocks the queue before start(), so the first callback can be posted but cannot run.
    f.queue->async([&] { queueFree.wait(); });
    f.start();
    // The first result is on its way, stuck behind the blocked queue.
    // The result is in, so its callback is on the queue.
    ASSERT_TRUE(waitUntil([&] { return f.notifier.reachableNow(); }));
    // Must return while the queue is still blocked: stop() waits for a callback that is running,
    // not for one that is merely queued. The gate has to open before settled(), whose sync would
    // otherwise never return.
    f.notifier.stop();
    queueFree.open();
    EXPECT_TRUE(f.recorder.settled().empty());
}

TEST(ReachabilityNotifier, StopWaitsForARunningCallbackUnlessCalledFromIt)
{
    Fixture f;
    Gate inCallback;
    Gate mayReturn;
    std::mutex orderMutex;
    std::vector<std::string> order;
    // Called from both the callback queue and the stopper thread, hence the lock.
    auto note = [&](const char* what) {
        std::lock_guard lock(orderMutex);
        order.emplace_back(what);
    };
    f.notifier.start(f.queue, [&](bool) {
        inCallback.open();
        mayReturn.wait();
        note("callback returned");
    });
    // Makes sure the callback is already running when stop() is called; otherwise it could be
    // dropped as not yet run, and the order would prove nothing.
    ASSERT_TRUE(inCallback.wait());
    std::thread stopper([&] {
        f.notifier.stop();
        note("stop returned");
    });
    // Give a stop that does not wait the chance to return first.
    std::this_thread::sleep_for(20ms);
    mayReturn.open();
    stopper.join();
    EXPECT_EQ(order, (std::vector<std::string>{"callback returned", "stop returned"}));

    // Stopping from inside the callback, as a one-shot waiter does, returns at once.
    std::atomic<int> calls{0};
    f.notifier.start(f.queue, [&](bool) {
        ++calls;
        f.notifier.stop();
    });
    ASSERT_TRUE(waitUntil([&] { return !f.notifier.isStarted(); }));
    f.source->change();
    f.clock->advance(kRecheck);
    // Lets a stray second callback run before the count is read.
    f.queue->sync([] {});
    EXPECT_EQ(calls.load(), 1);
}

TEST(ReachabilityNotifier, StartingAgainReplacesTheCallbackAndQueue)
{
    Fixture f;
    f.start();
    ASSERT_TRUE(f.recorder.waitFor(1));

    auto otherQueue = DispatchQueue::serial("test.reachability.other");
    Recorder other(otherQueue);
    EXPECT_TRUE(f.notifier.start(otherQueue, other.callback()));
    ASSERT_TRUE(other.waitFor(1));
    // The running source is kept: a second start() swaps the callback and queue without starting
    // the watch again.
    EXPECT_EQ(f.source->starts(), 1);

    f.probe->setReachable(false);
    f.source->change();
    f.clock->advance(kDebounce);
    EXPECT_EQ(other.settled(), (std::vector<bool>{true, false}));
    EXPECT_TRUE(other.allOnQueue());
    EXPECT_EQ(f.recorder.settled(), std::vector<bool>{true});
}

TEST(ReachabilityNotifier, ASlowProbeNeverHoldsTheAskerBeyondTheAnswerTimeout)
{
    Fixture f;
    f.probe->hold();
    // Nothing known yet and the probe stuck: the answer is "not reachable", without waiting for it.
    EXPECT_FALSE(f.notifier.reachableNow());
    // The probe runs on another thread and may not have begun when reachableNow() gives up after
    // 10 ms, so the test waits for its entry before checking that it is still held.
    ASSERT_TRUE(f.probe->waitEntered(1));
    EXPECT_EQ(f.probe->calls(), 0);

    f.probe->release();
    ASSERT_TRUE(waitUntil([&] { return f.notifier.reachableNow(); }));

    // An old result answers while the new probe is slow; the new result answers once it is in.
    f.clock->advance(kLifetime);
    f.probe->hold();
    f.probe->setReachable(false);
    // The result is exactly 2 s old and so due for renewal, but the held probe cannot answer in
    // time, and the old true is given even though the probe's level is already false.
    EXPECT_TRUE(f.notifier.reachableNow());
    f.probe->release();
    EXPECT_TRUE(waitUntil([&] { return !f.notifier.reachableNow(); }));
}

TEST(ReachabilityNotifier, AsksTheProbeOnlyWhenTheLastResultIsOld)
{
    // With 10 s to answer, reachableNow() waits for the probe, so each result can be checked
    // directly, without polling.
    Fixture f(true, std::chrono::milliseconds(10s));
    EXPECT_TRUE(f.notifier.reachableNow());
    EXPECT_EQ(f.probe->calls(), 1);
    f.probe->setReachable(false);
    EXPECT_TRUE(f.notifier.reachableNow());
    EXPECT_EQ(f.probe->calls(), 1);
    // An age equal to the lifetime already counts as old. The probe calls go 1, 1, 2: a first ask,
    // one served from the stored result, and one after expiry.
    f.clock->advance(kLifetime);
    EXPECT_FALSE(f.notifier.reachableNow());
    EXPECT_EQ(f.probe->calls(), 2);

    // While started, a routing message makes the last result old at once, before the debounce.
    f.start();
    ASSERT_TRUE(f.recorder.waitFor(1));
    f.probe->setReachable(true);
    // The stored false is still fresh, so the new level goes unseen until change() makes it old,
    // though the clock has not moved.
    EXPECT_FALSE(f.notifier.reachableNow());
    f.source->change();
    EXPECT_TRUE(f.notifier.reachableNow());
}

TEST(ReachabilityNotifier, AFailingProbeCountsAsUnreachable)
{
    Fixture f(true, std::chrono::milliseconds(10s));
    // The scripted level stays true, so the false results below can come only from the exception,
    // both when asked directly and through the callback.
    f.probe->setThrows(true);
    EXPECT_FALSE(f.notifier.reachableNow());
    f.start();
    ASSERT_TRUE(f.recorder.waitFor(1));
    EXPECT_EQ(f.recorder.settled(), std::vector<bool>{false});
}

TEST(ReachabilityNotifier, StartStopAskAndChangesFromManyThreads)
{
    Fixture f;
    std::atomic<bool> done{false};
    std::vector<std::thread> threads;
    // The only thread that ends by itself, after 200 rounds. The others loop until done is set, so
    // it is joined first.
    threads.emplace_back([&] {
        for (int i = 0; i < 200; ++i) {
            f.start();
            f.notifier.stop();
        }
    });
    threads.emplace_back([&] {
        while (!done)
            f.notifier.reachableNow();
    });
    threads.emplace_back([&] {
        for (int i = 0; !done; ++i) {
            // Alternates the level so that checks find real changes to report while start and stop
            // race with them.
            f.probe->setReachable(i % 2 == 0);
            f.source->change();
        }
    });
    threads.emplace_back([&] {
        while (!done)
            f.clock->advance(kDebounce);
    });
    threads.front().join();
    done = true;
    for (std::size_t i = 1; i < threads.size(); ++i)
        threads[i].join();

    f.notifier.stop();
    // How many callbacks arrived depends on thread timing, so the test compares against this
    // snapshot: after the final stop, a change and a full re-check interval must add nothing.
    const auto delivered = f.recorder.settled();
    f.source->change();
    f.clock->advance(kRecheck);
    EXPECT_EQ(f.recorder.settled(), delivered);
}

TEST(ReachabilityNotifier, DestructionWaitsForARunningProbe)
{
    auto probe = std::make_shared<ScriptedProbe>();
    probe->hold();
    ReachabilityNotifier::Options options;
    options.probe = probe;
    options.changeSource = std::make_shared<ManualChangeSource>();
    // With no time to wait, reachableNow() returns while its probe call is still held, which
    // leaves a call running for the destructor to meet.
    options.answerTimeout = 0ms;
    auto notifier = std::make_unique<ReachabilityNotifier>("api.example.test", options);
    notifier->reachableNow();
    ASSERT_TRUE(probe->waitEntered(1));
    int callsWhenDestroyed = -1;
    std::thread destroyer([&] {
        notifier.reset();
        // Read as soon as the destructor returns: 0 would mean it left while the probe was still
        // held, 1 that it waited for the release. The test's own reference keeps the probe alive
        // for this.
        callsWhenDestroyed = probe->calls();
    });
    // Give a destructor that does not wait the chance to finish first.
    std::this_thread::sleep_for(20ms);
    probe->release();
    destroyer.join();
    EXPECT_EQ(callsWhenDestroyed, 1);
}
