#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/MainQueue.h"
#include "tests/support/Gate.h"
#include "tests/support/WaitUntil.h"

using zentari::platform::DispatchQueue;
using zentari::platform::MainQueue;
using zt::test::Gate;
using zt::test::waitUntil;

namespace {

// The main queue belongs to the process: every test leaves it served by its thread again.
class MainQueueTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        MainQueue::serveOnThread();
        MainQueue::queue()->sync([] {});
    }
};

}  // namespace

TEST_F(MainQueueTest, AThreadServesItUnlessTheHostTakesOver)
{
    EXPECT_FALSE(MainQueue::isDrainedByHost());
    Gate ran;
    std::string label;
    bool current = false;
    MainQueue::queue()->async([&] {
        label = DispatchQueue::currentLabel();
        current = MainQueue::queue()->isCurrent();
        ran.open();
    });
    ASSERT_TRUE(ran.wait());
    EXPECT_EQ(label, MainQueue::kLabel);
    EXPECT_TRUE(current);
    EXPECT_FALSE(MainQueue::queue()->isCurrent());

    // A request handled on another queue waits for the main queue, and one handled on the main queue
    // does not wait for itself.
    auto requests = DispatchQueue::serial("test.requests");
    std::thread::id mainThread;
    std::thread::id nestedThread;
    requests->sync([&] {
        MainQueue::queue()->sync([&] {
            mainThread = std::this_thread::get_id();
            MainQueue::queue()->sync([&] { nestedThread = std::this_thread::get_id(); });
        });
    });
    EXPECT_NE(mainThread, std::this_thread::get_id());
    EXPECT_EQ(nestedThread, mainThread);
}

TEST_F(MainQueueTest, HostThatTakesItOverDrainsItOnItsOwnThread)
{
    std::atomic<int> wakeups{0};
    MainQueue::drainOnHost([&] { ++wakeups; });
    EXPECT_TRUE(MainQueue::isDrainedByHost());

    std::vector<std::thread::id> ranOn;
    auto elsewhere = DispatchQueue::serial("test.elsewhere");
    elsewhere->sync([&] {
        for (int i = 0; i < 3; ++i)
            MainQueue::queue()->async([&] { ranOn.push_back(std::this_thread::get_id()); });
    });
    EXPECT_EQ(wakeups.load(), 1);
    EXPECT_TRUE(ranOn.empty());

    EXPECT_EQ(MainQueue::drain(), 3u);
    EXPECT_EQ(ranOn, std::vector<std::thread::id>(3, std::this_thread::get_id()));
    EXPECT_EQ(MainQueue::drain(), 0u);
}

TEST_F(MainQueueTest, HostThreadCountsAsTheMainQueueAndOthersWaitForItsDrain)
{
    MainQueue::drainOnHost();
    EXPECT_TRUE(MainQueue::queue()->isCurrent());
    EXPECT_EQ(DispatchQueue::currentLabel(), MainQueue::kLabel);
    bool inline_ = false;
    MainQueue::queue()->sync([&] { inline_ = true; });
    EXPECT_TRUE(inline_);

    auto requests = DispatchQueue::serial("test.waits-for-host");
    std::atomic<bool> answered{false};
    std::thread::id ranOn;
    requests->async([&] {
        MainQueue::queue()->sync([&] { ranOn = std::this_thread::get_id(); });
        answered = true;
    });
    EXPECT_TRUE(waitUntil([&] {
        MainQueue::drain();
        return answered.load();
    }));
    EXPECT_EQ(ranOn, std::this_thread::get_id());

    std::thread other([] { EXPECT_FALSE(MainQueue::queue()->isCurrent()); });
    other.join();
}

TEST_F(MainQueueTest, DrainInsideAMainQueueBlockRunsNothing)
{
    MainQueue::drainOnHost();
    std::size_t nested = 99;
    int later = 0;
    MainQueue::queue()->async([&] {
        MainQueue::queue()->async([&] { ++later; });
        nested = MainQueue::drain();
    });
    EXPECT_EQ(MainQueue::drain(), 1u);
    EXPECT_EQ(nested, 0u);
    EXPECT_EQ(later, 0);
    EXPECT_EQ(MainQueue::drain(), 1u);
    EXPECT_EQ(later, 1);
}

TEST_F(MainQueueTest, WorkLeftWhenTheHostHandsBackIsServedByTheThread)
{
    MainQueue::drainOnHost();
    Gate ran;
    MainQueue::queue()->async([&] { ran.open(); });
    MainQueue::serveOnThread();
    EXPECT_TRUE(ran.wait());
}
