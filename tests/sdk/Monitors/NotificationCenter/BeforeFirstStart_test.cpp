#include <gtest/gtest.h>

#include "tests/sdk/Monitors/NotificationCenter/NotificationFixture.h"

using zentari::platform::Value;

// Its own process: the hooks come with the monitor's first start, and nothing before it is seen.
TEST(ZTNotificationCenterMonitor, SeesNothingBeforeItsFirstStartAndEverythingAfter)
{
    auto center = zentari::platform::NotificationCenter::defaultCenter();
    auto observer = zt::test::RecordingObserver::make();
    center->addObserver(observer, zentari::platform::runtime::Selector::named("didReceive:"), std::nullopt, nullptr);
    center->postNotificationName("BeforeFirstStart", nullptr);
    EXPECT_FALSE(ZTNotificationCenterObserving::processingQueue());
    EXPECT_EQ(observer->received().size(), 1u);

    zt::test::NotificationMonitorFixture f;
    ASSERT_TRUE(ZTNotificationCenterObserving::processingQueue());
    EXPECT_EQ(ZTNotificationCenterObserving::processingQueue()->label(), "com.zentari.notificationMonitor.processingQueue");
    center->postNotificationName("AfterFirstStart", nullptr);

    auto posts = f.events("notification-posted");
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0]["notification"]["name"], Value("AfterFirstStart"));
    EXPECT_TRUE(f.events("notification-subscription-added").empty());
    EXPECT_EQ(observer->received().size(), 2u);
}
