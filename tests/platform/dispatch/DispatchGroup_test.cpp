/*
 * Exercises a group as a counter of unfinished work: async and enter raise it, a finished block or
 * leave lowers it, and wait and notify react when it reaches zero. Blocks run on real queues, so
 * each test waits on a gate or on the group before it reads what they wrote.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

#include "platform/dispatch/DispatchGroup.h"
#include "platform/dispatch/DispatchQueue.h"
#include "tests/support/Gate.h"

using namespace std::chrono_literals;
using zentari::platform::DispatchGroup;
using zentari::platform::DispatchQueue;
using zt::test::Gate;

TEST(DispatchGroup, NotifiesOnceEveryBlockOnEveryQueueIsDone)
{
    auto group = DispatchGroup::make();
    auto serial = DispatchQueue::serial("test.group-serial");
    auto concurrent = DispatchQueue::concurrent("test.group-concurrent");
    std::atomic<int> done{0};
    for (int i = 0; i < 50; ++i) {
        group->async(serial, [&] { ++done; });
        group->async(concurrent, [&] { ++done; });
    }
    // One that throws still counts as done.
    group->async(concurrent, [&] {
        ++done;
        throw std::runtime_error("escapes");
    });

    int seenByNotify = -1;
    Gate notified;
    group->notify(serial, [&] {
        seenByNotify = done.load();
        notified.open();
    });
    ASSERT_TRUE(notified.wait());
    // 50 rounds of two blocks plus the throwing one make 101. A smaller number would mean the
    // notification ran before the group was empty.
    EXPECT_EQ(seenByNotify, 101);
    EXPECT_TRUE(group->wait(0ms));
}

TEST(DispatchGroup, WaitTellsWhetherTheGroupEmptiedInTime)
{
    auto group = DispatchGroup::make();
    group->enter();
    EXPECT_FALSE(group->wait(5ms));

    auto queue = DispatchQueue::serial("test.group-leave");
    queue->async([&] { group->leave(); });
    group->wait();
    EXPECT_TRUE(group->wait(0ms));
}

TEST(DispatchGroup, EmptyGroupNotifiesAtOnceAndIgnoresAnUnmatchedLeave)
{
    auto group = DispatchGroup::make();
    auto queue = DispatchQueue::serial("test.group-empty");
    Gate notified;
    group->notify(queue, [&] { notified.open(); });
    EXPECT_TRUE(notified.wait());

    // Were this leave counted, the group would stand at -1, the enter below would bring it back to
    // 0, and the wait would wrongly report an empty group.
    group->leave();
    group->enter();
    EXPECT_FALSE(group->wait(0ms));
    group->leave();
    EXPECT_TRUE(group->wait(0ms));
}

TEST(DispatchGroup, NotificationsRegisteredWhileBusyAllRunOnTheirQueues)
{
    auto group = DispatchGroup::make();
    auto first = DispatchQueue::serial("test.notify-first");
    auto second = DispatchQueue::serial("test.notify-second");
    group->enter();
    std::atomic<int> onTheirQueue{0};
    Gate both;
    auto note = [&](const std::shared_ptr<DispatchQueue>& queue) {
        return [&, queue] {
            // A notification on the wrong queue is not counted, so the gate stays shut and the
            // final wait fails.
            if (queue->isCurrent() && ++onTheirQueue == 2)
                both.open();
        };
    };
    group->notify(first, note(first));
    group->notify(second, note(second));
    EXPECT_EQ(onTheirQueue.load(), 0);
    group->leave();
    EXPECT_TRUE(both.wait());
}
