#include <curl/curl.h>
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

#include "Core/Monitors/ZTMonitorIds.h"
#include "PublicAPI/Zentari/ZTFacade.h"
#include "platform/dispatch/ManualDispatchClock.h"
#include "platform/system/StandardFolders.h"
#include "tests/sdk/Monitors/HTTPCurl/CurlCaptureFixture.h"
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

// The SDK's own calls run on its own libcurl, in images that are never rebound: with the service on
// an ordinary address (no private host name to filter by), its session call still never shows.
TEST(CurlCaptureThroughFacade, TheHostsTransferReachesTheServiceAndTheSessionCallNever)
{
    zt::test::TempDir folders;
    platform::StandardFolders::setOverride(platform::StandardFolders::Kind::Caches, zt::test::processCaches().path());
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

    std::string body;
    CURL* handle = curl_easy_init();
    curl_easy_setopt(handle, CURLOPT_URL, (service.baseUrl() + "/host-call").c_str());
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &zt::test::keepBody);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &body);
    EXPECT_EQ(curl_easy_perform(handle), CURLE_OK);
    curl_easy_cleanup(handle);

    EXPECT_TRUE(zt::test::waitUntil([&] {
        gatewayClock->advance(std::chrono::seconds(1));
        std::lock_guard lock(linesMutex);
        return received.find("http.http-response") != std::string::npos;
    }));
    facade->teardown();
    std::lock_guard lock(linesMutex);
    EXPECT_EQ(occurrences(received, "http.http-request"), 1u) << received;
    EXPECT_EQ(occurrences(received, "http.http-response"), 1u) << received;
    platform::StandardFolders::setOverride(platform::StandardFolders::Kind::Caches, "");
}
