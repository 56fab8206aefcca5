#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "tests/sdk/Monitors/CoreData/Monitor/CoreDataMonitorFixture.h"

using zentari::platform::Map;
using zentari::platform::Value;
using zt::test::CoreDataMonitorTest;
namespace os = zentari::platform::objectstore;

namespace {

// Eight host threads make contexts, fetch, fail and release while the monitor starts and stops
// and the service's requests run: the dispatcher, the storage and the senders are shared by all.
// Events raised while the monitor is stopped, or in the moment its handlers are swapped, are dropped
// on purpose, so how many of those rounds are reported is chance; the host threads therefore go on
// for a few rounds once the monitor stays started, and each of those must be reported.
TEST_F(CoreDataMonitorTest, HooksOnEightThreadsWhileTheMonitorStartsAndStops)
{
    saveBooks(5);
    auto failing = os::PersistentStoreCoordinator::make(library.model);  // no store: every fetch fails
    constexpr int kThreads = 8;
    constexpr int kRounds = 200;
    constexpr int kStartedRounds = 8;
    std::atomic<int> fetched{0};
    std::atomic<int> hostsFinished{0};
    std::atomic<bool> stayingStarted{false};
    std::atomic<bool> hostDone{false};
    // Every fourth round fetches through the coordinator without a store and fails.
    auto hostRound = [&](int thread, int round) {
        auto mine = os::ManagedObjectContext::make(thread % 2 ? os::kPrivateQueueConcurrencyType : os::kConfinementConcurrencyType);
        mine->setPersistentStoreCoordinator(round % 4 ? coordinator : failing);
        zentari::platform::Error error;
        if (mine->executeFetchRequest(request("Book"), &error))
            ++fetched;
    };
    std::vector<std::thread> host;
    for (int t = 0; t < kThreads; ++t)
        host.emplace_back([&, t] {
            for (int i = 0; i < kRounds; ++i)
                hostRound(t, i);
            ++hostsFinished;
            while (!stayingStarted)
                std::this_thread::yield();
            for (int i = 0; i < kStartedRounds; ++i)
                hostRound(t, i);
        });
    std::thread service([&] {
        while (!hostDone) {
            request("get-contexts", {});
            request("execute-request", Map{{"contextUUID", contextId()}, {"entityName", "Book"}});
        }
    });
    // Starts and stops for as long as the host threads run their first rounds; ends started.
    for (int i = 0; i < 100 || hostsFinished < kThreads; ++i) {
        monitor->stop();
        monitor->start();
    }
    stayingStarted = true;
    for (auto& thread : host)
        thread.join();
    hostDone = true;
    service.join();

    EXPECT_EQ(fetched.load(), kThreads * (kRounds + kStartedRounds) * 3 / 4);
    std::vector<std::string> events = eventTypes();
    EXPECT_GE(std::count(events.begin(), events.end(), "context-assigned-to-store"), kThreads * kStartedRounds);
    EXPECT_GE(std::count(events.begin(), events.end(), "error"), kThreads * kStartedRounds / 4);
    EXPECT_GE(std::count(events.begin(), events.end(), "context-removed"), kThreads * kStartedRounds);
    // The contexts are gone, the one the test holds stays listed, and every request was answered.
    auto listed = request("get-contexts", {});
    ASSERT_TRUE(listed.success);
    EXPECT_EQ(listed.data["info"].count(), 1u);
    for (int64_t n = 1; n <= number; ++n)
        EXPECT_EQ(answersTo(n).size(), 1u) << "request " << n;
}

}  // namespace
