#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "Core/Monitors/ZTMonitorIds.h"
#include "Monitors/HTTP/Observer/ZTNetworkObserver.h"
#include "PublicAPI/Zentari/ZTFacade.h"
#include "platform/dispatch/ManualDispatchClock.h"
#include "platform/system/StandardFolders.h"
#include "platform/urlloading/URLRequest.h"
#include "platform/urlloading/URLSession.h"
#include "platform/urlloading/URLSessionTask.h"
#include "tests/support/FakeService.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitUntil.h"

namespace {

size_t occurrences(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

}  // namespace

// The SDK's own calls run on its HTTP client, never on the URL-session classes: with the service on
// an ordinary address (no private host name to filter by), its session call still never shows.
TEST(URLSessionThroughFacade, TheHostsDataTaskReachesTheServiceAndTheSessionCallNever)
{
    // The process's recorder keeps its body cache here for the rest of the process.
    static zt::test::TempDir caches;
    zt::test::TempDir folders;
    platform::StandardFolders::setOverride(platform::StandardFolders::Kind::Caches, caches.path());
    ZTNetworkObserver::setupQueue()->sync([] {});
    // The delayed second record never comes due: the exchange is over by then anyway.
    ZTNetworkObserver::shared().setClock(std::make_shared<platform::ManualDispatchClock>());
    zt::test::FakeService service{zt::test::FakeService::Options{}};
    std::mutex linesMutex;
    std::string received;
    service.setOutput([&](const std::string& line) {
        std::lock_guard lock(linesMutex);
        if (line.starts_with("received: type 50"))
            received += line + "\n";
    });
    auto gatewayClock = std::make_shared<platform::ManualDispatchClock>();
    ZTDependenciesProvider::Options options;
    options.gateway.clock = gatewayClock;
    options.webSocket.clock = std::make_shared<platform::ManualDispatchClock>();
    options.controller.retryClock = std::make_shared<platform::ManualDispatchClock>();
    options.storageFolder = folders.file("store");
    auto facade = ZTFacade::make(options);

    auto opens = std::make_shared<std::atomic<int>>(0);
    ZentariConfig config = ZentariConfig::configWithAPIKey("key-0123456789", std::set<std::string>{ZT_HTTP_MONITOR});
    config.storedEndpoint = *platform::Url::parse(service.baseUrl());
    config.reportLogs = false;
    config.startCallback = [opens](const platform::Url&) { ++*opens; };
    facade->runWithConfig(config);
    facade->waitForPendingWork();
    ASSERT_TRUE(zt::test::waitUntil([&] { return opens->load() == 1; }));

    std::mutex doneMutex;
    std::condition_variable doneCondition;
    bool done = false;
    auto request = platform::URLRequest::requestWithURL(*platform::Url::parse(service.baseUrl() + "/host-call"));
    auto task = platform::URLSession::sharedSession()->dataTaskWithRequest(
        request, [&](std::optional<platform::Bytes>, platform::runtime::Id, std::optional<platform::Error>) {
            std::lock_guard lock(doneMutex);
            done = true;
            doneCondition.notify_all();
        });
    task->resume();
    {
        std::unique_lock lock(doneMutex);
        doneCondition.wait(lock, [&] { return done; });
    }

    EXPECT_TRUE(zt::test::waitUntil([&] {
        gatewayClock->advance(std::chrono::seconds(1));
        std::lock_guard lock(linesMutex);
        return received.find("http.http-response") != std::string::npos;
    }));
    facade->teardown();
    ZTNetworkObserver::shared().setClock(nullptr);
    std::lock_guard lock(linesMutex);
    EXPECT_EQ(occurrences(received, "http.http-request"), 1u) << received;
    EXPECT_EQ(occurrences(received, "http.http-response"), 1u) << received;
    platform::StandardFolders::setOverride(platform::StandardFolders::Kind::Caches, "");
}
