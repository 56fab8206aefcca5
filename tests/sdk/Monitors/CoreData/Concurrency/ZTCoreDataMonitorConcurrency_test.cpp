#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "tests/sdk/Monitors/CoreData/Monitor/CoreDataMonitorFixture.h"

using platform::Map;
using platform::Value;
using zt::test::CoreDataMonitorTest;
namespace os = platform::objectstore;

namespace {

// Eight host threads make contexts, fetch, fail and release while the monitor starts and stops
// and the service's requests run: the dispatcher, the storage and the senders are shared by all.
TEST_F(CoreDataMonitorTest, HooksOnEightThreadsWhileTheMonitorStartsAndStops)
{
    saveBooks(5);
    auto failing = os::PersistentStoreCoordinator::make(library.model);  // no store: every fetch fails
    constexpr int kThreads = 8;
    constexpr int kRounds = 200;
    std::atomic<int> fetched{0};
    std::atomic<int> hostsFinished{0};
    std::atomic<bool> hostDone{false};
    std::vector<std::thread> host;
    for (int t = 0; t < kThreads; ++t)
        host.emplace_back([&, t] {
            for (int i = 0; i < kRounds; ++i) {
                auto mine = os::ManagedObjectContext::make(t % 2 ? os::kPrivateQueueConcurrencyType : os::kConfinementConcurrencyType);
                mine->setPersistentStoreCoordinator(i % 4 ? coordinator : failing);
                platform::Error error;
                if (mine->executeFetchRequest(request("Book"), &error))
                    ++fetched;
            }
            ++hostsFinished;
        });
    std::thread service([&] {
        while (!hostDone) {
            request("get-contexts", {});
            request("execute-request", Map{{"contextUUID", contextId()}, {"entityName", "Book"}});
        }
    });
    // Starts and stops for as long as the host threads run.
    for (int i = 0; i < 100 || hostsFinished < kThreads; ++i) {
        monitor->stop();
        monitor->start();
    }
    for (auto& thread : host)
        thread.join();
    hostDone = true;
    service.join();

    EXPECT_EQ(fetched.load(), kThreads * kRounds * 3 / 4);
    std::vector<std::string> events = eventTypes();
    EXPECT_GT(std::count(events.begin(), events.end(), "context-assigned-to-store"), 0);
    EXPECT_GT(std::count(events.begin(), events.end(), "error"), 0);
    EXPECT_GT(std::count(events.begin(), events.end(), "context-removed"), 0);
    // The contexts are gone, the one the test holds stays listed, and every request was answered.
    auto listed = request("get-contexts", {});
    ASSERT_TRUE(listed.success);
    EXPECT_EQ(listed.data["info"].count(), 1u);
    for (int64_t n = 1; n <= number; ++n)
        EXPECT_EQ(answersTo(n).size(), 1u) << "request " << n;
}

}  // namespace
