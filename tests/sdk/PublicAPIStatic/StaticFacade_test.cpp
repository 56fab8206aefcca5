// Drives the real class methods of Zentari, whose one shared SDK lives as long as this process.

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <fstream>
#include <future>
#include <mutex>
#include <thread>

#include "Core/Diagnostics/ZTSentryCredentials.h"
#include "Core/Monitors/ZTMonitor.h"
#include "Core/Monitors/ZTMonitorIds.h"
#include "PublicAPI/Zentari/Zentari.h"
#include "tests/support/ChildTest.h"
#include "tests/support/FakeHttpService.h"
#include "tests/support/FakeService.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitUntil.h"

TEST(Zentari, RunsAgainstTheServiceStopsAndStartsAgain)
{
    zt::test::FakeService service({});
    std::mutex mutex;
    std::vector<std::string> sessions;

    EXPECT_FALSE(Zentari::isRunning());
    EXPECT_EQ(Zentari::endpoint(), ZTEndpointEnvironmentNone);
    EXPECT_FALSE(Zentari::monitorWithID(ZT_ENVIRONMENT_MONITOR));

    ZentariConfig config = ZentariConfig::configWithAPIKey("static-key-0000", std::set<std::string>{ZT_ENVIRONMENT_MONITOR});
    config.storedEndpoint = *zentari::platform::Url::parse(service.baseUrl());
    config.reportLogs = false;
    config.startCallback = [&](const zentari::platform::Url& url) {
        std::lock_guard lock(mutex);
        sessions.push_back(url.absoluteString());
    };
    Zentari::runWithConfig(config);
    EXPECT_TRUE(Zentari::isRunning());
    ASSERT_TRUE(zt::test::waitUntil([&] {
        std::lock_guard lock(mutex);
        return !sessions.empty();
    }));
    EXPECT_EQ(Zentari::apiKey(), "static-key-0000");
    EXPECT_EQ(Zentari::endpoint(), ZTEndpointEnvironmentOther);
    auto environment = Zentari::monitorWithID(ZT_ENVIRONMENT_MONITOR);
    ASSERT_TRUE(environment);
    // The run starts the session before the monitors, so the session can open first.
    EXPECT_TRUE(zt::test::waitUntil([&] { return environment->isRunning(); }));

    Zentari::stop();
    ASSERT_TRUE(zt::test::waitUntil([] { return !Zentari::isRunning() && !Zentari::token(); }));
    EXPECT_FALSE(environment->isRunning());

    Zentari::start();
    ASSERT_TRUE(zt::test::waitUntil([] { return Zentari::isRunning() && Zentari::token().has_value(); }));
    ASSERT_TRUE(zt::test::waitUntil([&] {
        std::lock_guard lock(mutex);
        return sessions.size() == 2;
    }));
    Zentari::stop();
    ASSERT_TRUE(zt::test::waitUntil([] { return !Zentari::isRunning(); }));
}

namespace {

constexpr int kFacadeHung = 3;
constexpr int kKeyNeverAnswered = 4;

// The key as another thread reads it; nullopt when that thread did not answer within the limit.
std::optional<std::optional<std::string>> apiKeyFromAnotherThread(std::chrono::seconds limit)
{
    auto answer = std::make_shared<std::promise<std::optional<std::string>>>();
    auto future = answer->get_future();
    std::thread([answer] { answer->set_value(Zentari::apiKey()); }).detach();
    if (future.wait_for(limit) != std::future_status::ready)
        return std::nullopt;
    return future.get();
}

}  // namespace

// The first run of the process's SDK with reports on and an offline store that cannot be made: the
// store's error goes to the reporter while the core is being built, and the facade keeps answering.
TEST(ZentariFirstRun, Child)
{
    if (!zt::test::isChildTest())
        GTEST_SKIP() << "runs only as the child of the first-run test";
    zt::test::FakeService service({});
    zt::test::FakeHttpService reports;
    ZTSentryCredentials::setFactory([url = reports.baseUrl()](ZTEndpointEnvironment) {
        return ZTSentryCredentials(url, "0123456789abcdef0123456789abcdef", std::nullopt, 6);
    });
    ZentariConfig config = ZentariConfig::configWithAPIKey("first-run-key-0001", std::set<std::string>{ZT_ENVIRONMENT_MONITOR});
    config.storedEndpoint = *zentari::platform::Url::parse(service.baseUrl());
    config.reportLogs = true;
    Zentari::runWithConfig(config);

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (;;) {
        auto key = apiKeyFromAnotherThread(std::chrono::seconds(5));
        if (!key)
            _exit(kFacadeHung);
        if (*key == "first-run-key-0001")
            break;
        if (std::chrono::steady_clock::now() > deadline)
            _exit(kKeyNeverAnswered);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    zt::test::waitUntil([&] {
        for (const auto& request : reports.requests())
            if (request.body.find("\"STORAGE\"") != std::string::npos)
                return true;
        return false;
    });
    for (const auto& request : reports.requests())
        zt::test::reportFromChild(request.body + "\n");
    _exit(0);
}

TEST(Zentari, AFirstRunWhoseOfflineStoreFailsLeavesTheFacadeAnswering)
{
    zt::test::TempDir folder;
    const std::string plainFile = folder.file("not-a-folder");
    std::ofstream(plainFile) << "x";

    auto outcome = zt::test::runChildTest("ZentariFirstRun.Child", {{"TMPDIR", plainFile + "/tmp"}});

    EXPECT_EQ(outcome.exitCode, 0) << "3: the facade did not answer; 4: the run never assigned the key";
    // The store's error is the report that once went through the facade on the work queue.
    EXPECT_NE(outcome.report.find("\"Module\": \"STORAGE\""), std::string::npos) << outcome.report;
}
