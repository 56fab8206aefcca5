#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include <boost/asio/post.hpp>

#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/IoContextThread.h"
#include "tests/support/Gate.h"
#include "tests/support/WaitUntil.h"

using zentari::platform::DispatchQueue;
using zentari::platform::IoContextThread;
using zt::test::Gate;
using zt::test::waitUntil;

TEST(IoContextThread, RunsHandlersOnItsThreadWhichHandResultsToASerialQueue)
{
    IoContextThread io("zt-test-io");
    auto callbacks = DispatchQueue::serial("test.callbacks");
    EXPECT_FALSE(io.runsInThisThread());

    bool handlerOnIoThread = false;
    bool callbackOnQueue = false;
    bool callbackOffIoThread = false;
    Gate delivered;
    boost::asio::post(io.executor(), [&] {
        handlerOnIoThread = io.runsInThisThread();
        callbacks->async([&] {
            callbackOnQueue = callbacks->isCurrent();
            callbackOffIoThread = !io.runsInThisThread();
            delivered.open();
        });
    });
    ASSERT_TRUE(delivered.wait());
    EXPECT_TRUE(handlerOnIoThread);
    EXPECT_TRUE(callbackOnQueue);
    EXPECT_TRUE(callbackOffIoThread);
}

TEST(IoContextThread, GoingAwayLetsTheRunningHandlerFinishAndDropsThePendingOnes)
{
    auto io = std::make_unique<IoContextThread>("zt-test-io");
    auto& context = io->context();
    Gate running;
    std::atomic<bool> runningFinished{false};
    std::atomic<bool> pendingRan{false};
    auto held = std::make_shared<int>(0);
    std::weak_ptr<int> watch = held;
    // The first handler is still running when the destructor stops the context.
    boost::asio::post(io->executor(), [&] {
        running.open();
        runningFinished = waitUntil([&] { return context.stopped(); });
    });
    boost::asio::post(io->executor(), [&pendingRan, held] { pendingRan = true; });
    held.reset();
    ASSERT_TRUE(running.wait());

    io.reset();
    EXPECT_TRUE(runningFinished);
    EXPECT_FALSE(pendingRan);
    EXPECT_TRUE(watch.expired());
}

TEST(IoContextThread, MayBeDestroyedFromItsOwnHandler)
{
    auto io = std::make_shared<std::unique_ptr<IoContextThread>>(std::make_unique<IoContextThread>("zt-test-io"));
    Gate posted;
    Gate destroyed;
    // As with any io_context, nobody may still be inside a post to it when it goes: the handler waits
    // until this thread is out of post before it drops the last reference.
    boost::asio::post((*io)->executor(), [io, &posted, &destroyed] {
        posted.wait();
        io->reset();
        destroyed.open();
    });
    posted.open();
    EXPECT_TRUE(destroyed.wait());
}
