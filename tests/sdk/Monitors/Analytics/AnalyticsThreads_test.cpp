#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <thread>

#include "Core/MessageProcessing/Senders/ZTEventSender.h"
#include "Monitors/Analytics/ZTAnalyticsMonitor.h"
#include "platform/standins/runtime/ClassBuilder.h"
#include "platform/standins/runtime/MessageSend.h"
#include "platform/standins/runtime/Runtime.h"
#include "tests/sdk/Monitors/Analytics/AnalyticsWireForm.h"
#include "tests/support/RecordingGateway.h"

using zentari::platform::Map;
using zentari::platform::Value;
using namespace zentari::platform::runtime;

// Host threads log through a hooked library while the monitor starts on another: every call runs
// the library once and reaches the service once, in each thread's order.
TEST(AnalyticsHooksOnHostThreads, EveryCallIsRecordedOnceAcrossTheFirstStart)
{
    std::atomic<int> libraryCalls{0};
    Class* adobe = ClassBuilder("ADBMobile", rootClass())
                       .classMethod("trackAction:data:", [&libraryCalls](Object*, const Value&, const Value&) { ++libraryCalls; })
                       .registerClass();
    Selector trackAction = Selector::named("trackAction:data:");
    auto gateway = std::make_shared<zt::test::RecordingGateway>();
    auto eventSender = std::make_shared<ZTEventSender>(gateway);
    auto monitor = std::make_shared<ZTAnalyticsMonitor>();
    monitor->initWithArguments({});
    monitor->setEventSender(eventSender);

    // Fewer calls than the buffer keeps before a first start, so none is dropped when every thread
    // is done before the monitor starts.
    constexpr int kThreads = 4;
    constexpr int kCalls = 200;
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            ++ready;
            for (int i = 0; i < kCalls; ++i)
                msgSend<void>(adobe, trackAction, Value("thread " + std::to_string(t)), Value(Map{{"i", i}}));
        });
    while (ready < kThreads)
        std::this_thread::yield();
    monitor->start();
    for (auto& thread : threads)
        thread.join();

    EXPECT_EQ(libraryCalls, kThreads * kCalls);
    std::lock_guard lock(gateway->mutex);
    ASSERT_EQ(gateway->messages.size(), size_t(kThreads * kCalls));
    std::map<std::string, int64_t> next;
    for (const auto& message : gateway->messages) {
        Value event = zt::test::wireForm(*message->payload());
        const std::string& thread = *event["name"].string();
        EXPECT_EQ(event["parameters"]["i"].int64(), next[thread]++) << thread;
    }
}
