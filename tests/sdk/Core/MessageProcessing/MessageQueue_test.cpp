/*
 * Drives a ZTMessageQueue through put, flush and reset and checks the groups of messages its
 * delegate receives. Calls take effect on the queue's own events queue, so a test settles before
 * it reads what the delegate recorded; flushed() bundles flush, settle and read. The tests cover
 * grouping by channel ids, the limit of a thousand with its single warning, the order of calls
 * around a flush, concurrent producers and the lifetime of the delegate.
 */
#include <gtest/gtest.h>

#include <mutex>
#include <thread>

#include "Core/MessageProcessing/MessageQueue/ZTMessageQueue.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TestModels.h"

using zentari::platform::Array;

namespace {

// Stores the ids of one callback as one group. The mutex is needed because the callback and the
// test can run on different threads, and takeGroups() swaps the list out so that a group is seen
// once.
class RecordingDelegate : public ZTMessageQueueDelegate {
public:
    void messageQueue(ZTMessageQueue&, std::vector<ZTMessage> messages) override
    {
        std::lock_guard lock(mutex);
        std::vector<std::string> names;
        for (const auto& message : messages)
            names.push_back(message.messageId());
        groups.push_back(names);
    }
    std::vector<std::vector<std::string>> takeGroups()
    {
        std::lock_guard lock(mutex);
        return std::exchange(groups, {});
    }
    std::mutex mutex;
    std::vector<std::vector<std::string>> groups;
};

std::shared_ptr<ZTMessage> event(const std::string& name, Array channels = {})
{
    return std::make_shared<ZTMessage>(ZTMessageTypeEvent, name, std::make_shared<zt::test::ZTTestEvent>(name), std::move(channels), 0);
}

// Holds the strong reference that keeps the delegate alive; the queue itself does not.
struct QueueFixture {
    QueueFixture() { queue->setDelegate(delegate); }
    // Waits until every call made so far has taken effect.
    void settle() { queue->eventsQueue()->sync([] {}); }
    std::vector<std::vector<std::string>> flushed()
    {
        queue->flush();
        settle();
        return delegate->takeGroups();
    }

    std::shared_ptr<ZTMessageQueue> queue = ZTMessageQueue::make();
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
};

using Groups = std::vector<std::vector<std::string>>;

}  // namespace

TEST(ZTMessageQueue, GroupsMessagesByTheSetOfTheirChannelIds)
{
    QueueFixture f;
    EXPECT_EQ(f.queue->eventsQueue()->label(), "zentari.sdk.messagesQueue");
    EXPECT_EQ(f.queue->eventsQueue()->qualityOfService(), zentari::platform::DispatchQualityOfService::Utility);
    EXPECT_EQ(f.queue->eventsQueue()->relativePriority(), -15);

    // Ids count as a set: {1, 2}, {2, 1} and {2, 1, 2} are one group, and b and f share the group
    // without ids. The null put leaves no trace. Groups come in the order of their first message.
    f.queue->put(event("a", {1, 2}));
    f.queue->put(event("b"));
    f.queue->put(event("c", {2, 1}));
    f.queue->put(event("d", {3}));
    f.queue->put(event("e", {2, 1, 2}));
    f.queue->put(event("f", {}));
    f.queue->put(nullptr);
    EXPECT_EQ(f.flushed(), (Groups{{"a", "c", "e"}, {"b", "f"}, {"d"}}));
    EXPECT_EQ(f.flushed(), Groups{});

    // Runs of the same ids after an emptying start groups afresh.
    f.queue->put(event("g", {2, 1}));
    f.queue->put(event("h", {2, 1}));
    f.queue->put(event("i", {1}));
    f.queue->put(event("j", {1, 2}));
    EXPECT_EQ(f.flushed(), (Groups{{"g", "h", "j"}, {"i"}}));
}

TEST(ZTMessageQueue, RefusesEverythingOnceAGroupHoldsAThousandUntilItIsEmptied)
{
    QueueFixture f;
    zt::test::LogCapture logs;
    for (int i = 0; i < 1000; ++i)
        f.queue->put(event("kept", {1}));
    // Channel 1 is full, yet channel 2 and the group without ids are refused as well. All three
    // refusals together log one warning.
    f.queue->put(event("refused", {1}));
    f.queue->put(event("refused elsewhere", {2}));
    f.queue->put(event("refused silently"));
    auto groups = f.flushed();
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].size(), 1000u);
    EXPECT_EQ(groups[0].back(), "kept");

    auto warnings = logs.entriesWithMessage("Queue exceeded limit of 1000, length: 1000");
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].level, 8u);
    EXPECT_EQ(warnings[0].tag, "EVENTS-QUEUE");
    EXPECT_EQ(warnings[0].extra["QUEUE_LIMIT"], zentari::platform::Value(1000));
    EXPECT_EQ(warnings[0].extra["QUEUE_LENGTH"], zentari::platform::Value(1000));

    f.queue->put(event("after the flush", {2}));
    EXPECT_EQ(f.flushed(), (Groups{{"after the flush"}}));
    EXPECT_EQ(logs.countAtLevel(8), 1u);
}

TEST(ZTMessageQueue, RefusesEverythingOnceItHoldsAThousandGroups)
{
    QueueFixture f;
    zt::test::LogCapture logs;
    for (int i = 0; i < 1000; ++i)
        f.queue->put(event("kept", {i}));
    // Channel 0 already has a group with room in it, so this shows that the limit on groups blocks
    // existing groups too.
    f.queue->put(event("refused", {0}));
    f.queue->put(event("refused", {5000}));
    auto groups = f.flushed();
    EXPECT_EQ(groups.size(), 1000u);
    EXPECT_EQ(groups[0], std::vector<std::string>{"kept"});
    EXPECT_EQ(logs.entriesWithMessage("Queue exceeded limit of 1000, length: 1000").size(), 1u);
}

TEST(ZTMessageQueue, ResetDropsWhatIsQueuedAndAcceptsPutsAgain)
{
    QueueFixture f;
    // One put past the limit, so the reset has to lift the refusal as well as drop the messages.
    for (int i = 0; i < 1001; ++i)
        f.queue->put(event("dropped"));
    f.queue->reset();
    f.queue->put(event("after the reset"));
    EXPECT_EQ(f.flushed(), (Groups{{"after the reset"}}));
}

TEST(ZTMessageQueue, APutIssuedBeforeAFlushIsInItAndOneAfterItIsNot)
{
    QueueFixture f;
    for (int i = 0; i < 1000; ++i)
        f.queue->put(event("full"));
    f.queue->put(event("refused"));
    f.queue->flush();
    // The queue was full when this was put, but the flush before it empties the queue first.
    f.queue->put(event("accepted"));
    // Settling without another flush shows what the first flush alone delivered: the 1000
    // messages, without the accepted one.
    f.settle();
    auto groups = f.delegate->takeGroups();
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].size(), 1000u);
    EXPECT_EQ(f.flushed(), (Groups{{"accepted"}}));
}

TEST(ZTMessageQueue, KeepsEachThreadsOrderAcrossConcurrentPutsAndFlushes)
{
    QueueFixture f;
    constexpr int kThreads = 8, kPerThread = 100;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            // The channel depends on the thread alone, so a thread's messages share a group and
            // keep a comparable order. All 800 messages stay below the limit even if no flush gets
            // in between.
            for (int i = 0; i < kPerThread; ++i)
                f.queue->put(event(std::to_string(t) + ":" + std::to_string(i), {t % 2}));
        });
    std::thread flusher([&] {
        for (int i = 0; i < 50; ++i)
            f.queue->flush();
    });
    for (auto& thread : threads)
        thread.join();
    flusher.join();
    f.queue->flush();
    f.settle();

    std::vector<int> next(kThreads, 0);
    for (const auto& group : f.delegate->takeGroups())
        for (const auto& name : group) {
            // "3:17" means thread 3, message 17, so next[3] has to be 17 at this point. A lost,
            // repeated or swapped message breaks the count.
            int t = std::stoi(name.substr(0, name.find(':')));
            EXPECT_EQ(name, std::to_string(t) + ":" + std::to_string(next[t]));
            ++next[t];
        }
    EXPECT_EQ(next, std::vector<int>(kThreads, kPerThread));
}

TEST(ZTMessageQueue, HoldsItsDelegateWeakly)
{
    QueueFixture f;
    std::weak_ptr<RecordingDelegate> weak = f.delegate;
    // Drops the last strong reference; the put and flush that follow must cope without a listener.
    f.delegate.reset();
    EXPECT_TRUE(weak.expired());
    f.queue->put(event("nobody listens"));
    f.queue->flush();
    f.settle();
    EXPECT_EQ(f.queue->delegate(), nullptr);
}
