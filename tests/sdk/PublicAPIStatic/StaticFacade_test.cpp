// Drives the real class methods of Zentari, whose one shared SDK lives as long as this process.

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

#include "Core/Monitors/ZTMonitorIds.h"
#include "PublicAPI/Zentari/Zentari.h"
#include "tests/support/FakeService.h"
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
    config.storedEndpoint = *platform::Url::parse(service.baseUrl());
    config.reportLogs = false;
    config.startCallback = [&](const platform::Url& url) {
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
    ASSERT_TRUE(Zentari::monitorWithID(ZT_ENVIRONMENT_MONITOR));
    EXPECT_TRUE(Zentari::monitorWithID(ZT_ENVIRONMENT_MONITOR)->isRunning());

    Zentari::stop();
    ASSERT_TRUE(zt::test::waitUntil([] { return !Zentari::isRunning() && !Zentari::token(); }));
    EXPECT_FALSE(Zentari::monitorWithID(ZT_ENVIRONMENT_MONITOR)->isRunning());

    Zentari::start();
    ASSERT_TRUE(zt::test::waitUntil([] { return Zentari::isRunning() && Zentari::token().has_value(); }));
    ASSERT_TRUE(zt::test::waitUntil([&] {
        std::lock_guard lock(mutex);
        return sessions.size() == 2;
    }));
    Zentari::stop();
    ASSERT_TRUE(zt::test::waitUntil([] { return !Zentari::isRunning(); }));
}
