#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

#include "tests/sdk/Monitors/NotificationCenter/NotificationFixture.h"
#include "platform/standins/runtime/MessageSend.h"
#include "platform/standins/runtime/MutableArray.h"
#include "Core/Utilities/ZTCounter.h"
#include "tests/support/Gate.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TestRequests.h"

using zentari::platform::Array;
using zentari::platform::Map;
using zentari::platform::Value;
using zentari::platform::runtime::Id;
using zentari::platform::runtime::Selector;
using zt::test::NotificationMonitorFixture;
using zt::test::RecordingObserver;

// Host code that posts. The work after each post keeps the call from becoming a tail call, so the
// poster's own frame stays on the stack.
std::atomic<int> hostPostCount{0};

namespace hostapp {

// Members defined out of the class, so the executable exports their symbols.
struct NotificationPoster {
    void post(zentari::platform::NotificationCenter& center, const std::string& name, const Id& object,
              const std::optional<Map>& userInfo);
    void postNotification(zentari::platform::NotificationCenter& center, const std::string& name);
    // A host that sends the message itself instead of calling the C++ wrapper.
    void postBySending(zentari::platform::NotificationCenter& center, const std::string& name);
};

__attribute__((noinline)) void NotificationPoster::post(zentari::platform::NotificationCenter& center, const std::string& name,
                                                        const Id& object, const std::optional<Map>& userInfo)
{
    center.postNotificationName(name, object, userInfo);
    hostPostCount.fetch_add(1);
}

__attribute__((noinline)) void NotificationPoster::postNotification(zentari::platform::NotificationCenter& center, const std::string& name)
{
    center.postNotification(zentari::platform::Notification::make(name));
    hostPostCount.fetch_add(1);
}

__attribute__((noinline)) void NotificationPoster::postBySending(zentari::platform::NotificationCenter& center, const std::string& name)
{
    static const Selector selector = Selector::named("postNotificationName:object:userInfo:");
    zentari::platform::runtime::msgSend<void(std::string, Id, std::optional<Map>)>(&center, selector, name, nullptr, std::nullopt);
    hostPostCount.fetch_add(1);
}

}  // namespace hostapp

__attribute__((noinline)) void hostPostFromFunction(zentari::platform::NotificationCenter& center, const std::string& name)
{
    center.postNotificationName(name, nullptr, std::nullopt);
    hostPostCount.fetch_add(1);
}

namespace {

const std::string& text(const Value& value)
{
    static const std::string none = "<not text>";
    return value.string() ? *value.string() : none;
}

// The first post event of that name.
Value postNamed(NotificationMonitorFixture& f, const std::string& name)
{
    for (const auto& event : f.events("notification-posted")) {
        if (event["notification"]["name"] == Value(name))
            return event;
    }
    ADD_FAILURE() << "no post of " << name;
    return Value();
}

bool endsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

TEST(ZTNotificationCenterMonitor, IsKnownToTheDefaultRegistryAndAnswersOneRequest)
{
    auto registry = ZTMonitorsRegistry::defaultRegistry();
    auto monitorClass = registry->classForMonitorID("notification-center");
    ASSERT_TRUE(monitorClass);
    EXPECT_EQ(monitorClass->className(), "ZTNotificationCenterMonitor");
    auto monitor = registry->loadMonitor(*monitorClass);
    ASSERT_TRUE(std::dynamic_pointer_cast<ZTNotificationCenterMonitor>(monitor));
    ASSERT_EQ(monitor->requestSubscriptions().size(), 1u);
    EXPECT_EQ(monitor->requestSubscriptions()[0].messageID(), ZTMessageID("notification-center.post-notification"));
}

TEST(ZTNotificationCenterMonitor, ReportsAHostSubscriptionAndPostWithPosterObjectAndFrames)
{
    setenv("TZ", "EST5EDT", 1);
    tzset();
    NotificationMonitorFixture f;
    auto observer = RecordingObserver::make();
    Id document = zt::test::hostDocument();
    f.center->addObserver(observer, Selector::named("didReceive:"), std::string("HostDidSave"), document);
    hostapp::NotificationPoster().post(*f.center, "HostDidSave", document,
                                       Map{{"count", 3}, {"when", zentari::platform::Date::fromSeconds(0)}});

    ASSERT_EQ(observer->received().size(), 1u);
    EXPECT_EQ(observer->received()[0]->object(), document);

    auto subscriptions = f.events("notification-subscription-added");
    ASSERT_EQ(subscriptions.size(), 1u);
    const Value& subscription = subscriptions[0];
    EXPECT_EQ(subscription["notification"], Value(Map{{"name", "HostDidSave"}, {"object", "HostDocument"}}));
    EXPECT_EQ(subscription["subscriber"], Value(Map{{"subscriberClass", "HostObserver"}}));
    EXPECT_EQ(subscription["selector"], Value("didReceive:"));
    EXPECT_EQ(subscription["private"], Value(false));
    EXPECT_TRUE(endsWith(text(subscription["time"]), " -0500") || endsWith(text(subscription["time"]), " -0400"))
        << text(subscription["time"]);

    Value post = postNamed(f, "HostDidSave");
    const Value& notification = post["notification"];
    EXPECT_EQ(notification["sender"], Value("hostapp::NotificationPoster"));
    EXPECT_EQ(notification["object"], Value("HostDocument"));
    EXPECT_EQ(notification["userInfo"], Value(Map{{"count", 3}, {"when", "1970-01-01 00:00:00.0000 +0000"}}));
    EXPECT_EQ(post["private"], Value(false));
    EXPECT_TRUE(endsWith(text(post["time"]), " +0000")) << text(post["time"]);
    ASSERT_TRUE(post["order"].isInteger());
    EXPECT_GT(post["order"].int64().value_or(0), subscription["order"].int64().value_or(0));

    const Array* frames = post["callStack"].array();
    ASSERT_TRUE(frames);
    ASSERT_FALSE(frames->empty());
    const Value& first = (*frames)[0];
    EXPECT_EQ(first["class"], Value("hostapp::NotificationPoster"));
    EXPECT_EQ(first["method"], Value("post"));
    ASSERT_TRUE(first.map());
    EXPECT_EQ(first.map()->size(), 5u);
    EXPECT_TRUE(first["framework"].string());
    EXPECT_TRUE(first["address"].string());
    unsetenv("TZ");
    tzset();
}

TEST(ZTNotificationCenterMonitor, NamesThePosterAndItsObjectForEveryWayOfPosting)
{
    NotificationMonitorFixture f;
    hostapp::NotificationPoster poster;
    poster.postNotification(*f.center, "ViaNotificationObject");
    poster.postBySending(*f.center, "ViaMessageSend");
    hostPostFromFunction(*f.center, "ViaPlainFunction");
    poster.post(*f.center, "WithPlatformObject", zentari::platform::runtime::MutableArray::make(), std::nullopt);

    struct Case {
        const char* name;
        Value sender;
        Value object;
        bool isPrivate;
    };
    const Case cases[] = {
        {"ViaNotificationObject", Value("hostapp::NotificationPoster"), Value("nil"), false},
        {"ViaMessageSend", Value("hostapp::NotificationPoster"), Value("nil"), false},
        {"ViaPlainFunction", Value::null(), Value("nil"), false},
        {"WithPlatformObject", Value("hostapp::NotificationPoster"), Value("__NSArrayM"), true},
    };
    for (const auto& c : cases) {
        Value post = postNamed(f, c.name);
        EXPECT_EQ(post["notification"]["sender"], c.sender) << c.name;
        EXPECT_EQ(post["notification"]["object"], c.object) << c.name;
        EXPECT_EQ(post["notification"]["userInfo"], Value::null()) << c.name;
        EXPECT_EQ(post["private"], Value(c.isPrivate)) << c.name;
        const Array* frames = post["callStack"].array();
        ASSERT_TRUE(frames && !frames->empty()) << c.name;
        if (c.sender.isNull()) {
            EXPECT_EQ((*frames)[0]["function"], Value("hostPostFromFunction")) << c.name;
        }
    }
}

TEST(ZTNotificationCenterMonitor, ReportsBlockSubscriptionsAndRemovalsAtOnceOnTheRemovingThread)
{
    NotificationMonitorFixture f;
    std::vector<std::string> seen;
    Id token = f.center->addObserverForName(std::nullopt, nullptr, nullptr,
                                            [&](const std::shared_ptr<zentari::platform::Notification>& n) { seen.push_back(n->name()); });
    ASSERT_TRUE(token);
    f.center->postNotificationName("SeenByBlock", nullptr);
    EXPECT_EQ(seen, std::vector<std::string>{"SeenByBlock"});

    auto subscriptions = f.events("notification-subscription-added");
    ASSERT_EQ(subscriptions.size(), 1u);
    EXPECT_EQ(subscriptions[0]["notification"], Value(Map{{"name", Value::null()}, {"object", Value::null()}}));
    EXPECT_EQ(subscriptions[0]["subscriber"]["subscriberClass"], Value::null());
    EXPECT_EQ(subscriptions[0]["selector"], Value::null());

    auto observer = RecordingObserver::make();
    Id document = zt::test::hostDocument();
    f.center->removeObserver(observer, std::string("HostDidSave"), document);
    f.center->removeObserver(token);
    std::vector<Value> removals;
    {
        std::lock_guard lock(f.gateway->mutex);
        for (const auto& message : f.gateway->messages) {
            if (message->messageId() == "notification-center.notification-subscription-removed")
                removals.push_back(NotificationMonitorFixture::decoded(*message));
        }
    }
    ASSERT_EQ(removals.size(), 2u);
    EXPECT_EQ(removals[0], Value(Map{{"notificationName", "HostDidSave"},
                                     {"sender", "HostDocument"},
                                     {"subscriber", Map{{"subscriberClass", "HostObserver"}}}}));
    EXPECT_EQ(removals[1], Value(Map{{"notificationName", Value::null()},
                                     {"sender", Value::null()},
                                     {"subscriber", Map{{"subscriberClass", "__NSObserver"}}}}));

    f.center->postNotificationName("AfterRemoval", nullptr);
    EXPECT_EQ(seen, std::vector<std::string>{"SeenByBlock"});
}

TEST(ZTNotificationCenterMonitor, BlockedNamesOtherCentersAndAStoppedMonitorReportNothing)
{
    NotificationMonitorFixture f;
    const std::string blocked = "NSManagedObjectContextDidSaveObjectIDsNotification";
    auto observer = RecordingObserver::make();
    f.center->addObserver(observer, Selector::named("didReceive:"), blocked, nullptr);
    f.center->postNotificationName(blocked, nullptr);
    f.center->removeObserver(observer, blocked, nullptr);
    EXPECT_EQ(observer->received().size(), 1u);

    auto otherCenter = zentari::platform::NotificationCenter::make();
    auto otherObserver = RecordingObserver::make();
    otherCenter->addObserver(otherObserver, Selector::named("didReceive:"), std::nullopt, nullptr);
    otherCenter->postNotificationName("OnAnotherCenter", nullptr);
    otherCenter->removeObserver(otherObserver);
    EXPECT_EQ(otherObserver->received().size(), 1u);

    f.controller->stopMonitor("notification-center");
    f.center->postNotificationName("WhileStopped", nullptr);
    NotificationMonitorFixture::drainProcessingQueue();
    f.controller->startMonitor("notification-center");
    f.center->postNotificationName("AfterRestart", nullptr);

    auto posts = f.events("notification-posted");
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0]["notification"]["name"], Value("AfterRestart"));
    EXPECT_TRUE(f.events("notification-subscription-added").empty());
    EXPECT_TRUE(f.events("notification-subscription-removed").empty());
}

// With no consumer the hooks take no call stack and queue nothing: every event made draws a number
// from the process-wide counter, which therefore must not move.
TEST(ZTNotificationCenterMonitor, AStoppedMonitorCapturesNothingOfManyPosts)
{
    NotificationMonitorFixture f;
    f.controller->stopMonitor("notification-center");
    int32_t counterBefore = ZTCounter::sharedValue();
    for (int i = 0; i < 100000; ++i)
        f.center->postNotificationName("WhileStopped", nullptr);
    EXPECT_EQ(ZTNotificationCenterObserving::pendingEvents(), 0u);
    NotificationMonitorFixture::drainProcessingQueue();
    EXPECT_EQ(ZTCounter::sharedValue(), counterBefore);

    f.controller->startMonitor("notification-center");
    f.center->postNotificationName("AfterRestart", nullptr);
    auto posts = f.events("notification-posted");
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0]["notification"]["name"], Value("AfterRestart"));
}

// A consumer that does not keep up: the posts beyond the limit are dropped, with one warning. The
// bound is lowered for the test: filling the real one makes ten thousand events with symbolicated
// stacks, minutes of work under the sanitizers, and shows nothing more.
TEST(ZTNotificationCenterMonitor, PostsBeyondThePendingLimitAreDroppedWithOneWarning)
{
    NotificationMonitorFixture f;
    constexpr size_t kLimit = 300;
    ZTNotificationCenterObserving::setMaximumPendingEventsForTesting(kLimit);
    struct RestoredLimit {
        ~RestoredLimit()
        {
            ZTNotificationCenterObserving::setMaximumPendingEventsForTesting(ZTNotificationCenterObserving::kMaximumPendingEvents);
        }
    } restoredLimit;
    zt::test::LogCapture logs;
    zt::test::Gate consumerBusy, consumerMayGoOn;
    std::atomic<size_t> delivered{0};
    ZTNotificationsObserver::defaultObserver()->setCallback([&](const std::vector<ZTEventsBuffer::Event>& events) {
        consumerBusy.open();
        consumerMayGoOn.wait(std::chrono::seconds(120));
        delivered += events.size();
    });
    f.center->postNotificationName("First", nullptr);
    ASSERT_TRUE(consumerBusy.wait());
    for (size_t i = 0; i < kLimit + 50; ++i)
        f.center->postNotificationName("Flood", nullptr);
    EXPECT_EQ(ZTNotificationCenterObserving::pendingEvents(), kLimit);
    EXPECT_EQ(logs.countAtLevel(8), 1u);

    consumerMayGoOn.open();
    NotificationMonitorFixture::drainProcessingQueue();
    EXPECT_EQ(delivered.load(), kLimit);
    EXPECT_EQ(ZTNotificationCenterObserving::pendingEvents(), 0u);
}

TEST(ZTNotificationCenterMonitor, PostsFromManyThreadsArriveOnceEachInOrderTheyWereMade)
{
    NotificationMonitorFixture f;
    constexpr int kThreads = 4;
    constexpr int kPostsPerThread = 25;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&f, t] {
            hostapp::NotificationPoster poster;
            for (int i = 0; i < kPostsPerThread; ++i)
                poster.post(*f.center, "Concurrent" + std::to_string(t), nullptr, Map{{"i", i}});
        });
    }
    for (auto& thread : threads)
        thread.join();

    auto posts = f.events("notification-posted");
    ASSERT_EQ(posts.size(), size_t(kThreads * kPostsPerThread));
    std::set<int64_t> orders;
    int64_t previous = INT64_MIN;
    for (const auto& post : posts) {
        EXPECT_EQ(post["notification"]["sender"], Value("hostapp::NotificationPoster"));
        int64_t order = post["order"].int64().value_or(0);
        EXPECT_GT(order, previous);
        previous = order;
        orders.insert(order);
    }
    EXPECT_EQ(orders.size(), posts.size());
}

TEST(ZTNotificationCenterMonitor, PostsTheServicesNotificationToHostObserversAndMarksItAsTheSDKs)
{
    NotificationMonitorFixture f;
    auto observer = RecordingObserver::make();
    f.center->addObserver(observer, Selector::named("didReceive:"), std::nullopt, nullptr);

    struct Case {
        const char* label;
        Value notification;
        std::optional<Map> deliveredUserInfo;
    };
    const Case cases[] = {
        {"with user info", Map{{"name", "ServiceAsked"}, {"userInfo", Map{{"k", "v"}}}}, Map{{"k", "v"}}},
        {"without user info", Map{{"name", "ServiceAskedBare"}}, std::nullopt},
        {"user info not a map", Map{{"name", "ServiceAskedOdd"}, {"userInfo", "text"}}, std::nullopt},
    };
    for (const auto& c : cases) {
        auto packet = zt::test::testPacket("notification-center.post-notification", 7, Map{{"notification", c.notification}},
                                           Array{4});
        f.router->routeRequest(ZTRequestClass::of<ZTPostNotificationRequest>().makeRequest(packet));
    }
    // Posts run on the monitor's request queue.
    f.monitor->requestQueue()->sync([] {});

    auto received = observer->received();
    ASSERT_EQ(received.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(received[i]->name(), *cases[i].notification["name"].string()) << cases[i].label;
        EXPECT_EQ(received[i]->userInfo(), cases[i].deliveredUserInfo) << cases[i].label;
        EXPECT_EQ(received[i]->object(), nullptr) << cases[i].label;
    }

    auto responses = f.responses();
    ASSERT_EQ(responses.size(), std::size(cases));
    for (const auto& response : responses) {
        EXPECT_EQ(response->messageId(), "notification-center.post-notification.response");
        EXPECT_EQ(response->channelIds(), Array{4});
        Value payload = NotificationMonitorFixture::decoded(*response);
        EXPECT_EQ(payload["success"], Value(uint64_t(1)));
        EXPECT_EQ(payload["requestId"], Value(7));
        EXPECT_EQ(payload["data"], Value(Map{{"success", true}}));
    }

    Value post = postNamed(f, "ServiceAsked");
    EXPECT_EQ(post["notification"]["sender"], Value(""));
    EXPECT_EQ(post["callStack"], Value(Array{}));
    EXPECT_EQ(post["notification"]["userInfo"], Value(Map{{"k", "v"}}));
}

TEST(ZTNotificationCenterMonitor, AnswersBadPostRequestsWithError101AndPostsNothing)
{
    NotificationMonitorFixture f;
    auto observer = RecordingObserver::make();
    f.center->addObserver(observer, Selector::named("didReceive:"), std::nullopt, nullptr);
    f.controller->stopMonitor("notification-center");

    const Value payloads[] = {
        Value(Map{}),
        Value(Map{{"notification", "ServiceAsked"}}),
        Value(Map{{"notification", Map{{"userInfo", Map{}}}}}),
        Value(Map{{"notification", Map{{"name", 42}}}}),
        Value(Map{{"notification", Map{{"name", ""}}}}),
        Value(Map{{"notification", Map{{"name", Value::null()}}}}),
    };
    for (const auto& payload : payloads) {
        auto packet = zt::test::testPacket("notification-center.post-notification", 8, payload, Array{4});
        f.router->routeRequest(ZTRequestClass::of<ZTPostNotificationRequest>().makeRequest(packet));
    }
    // Posts run on the monitor's request queue.
    f.monitor->requestQueue()->sync([] {});

    EXPECT_TRUE(observer->received().empty());
    auto responses = f.responses();
    ASSERT_EQ(responses.size(), std::size(payloads));
    for (const auto& response : responses) {
        Value payload = NotificationMonitorFixture::decoded(*response);
        EXPECT_EQ(payload["success"], Value(uint64_t(0)));
        EXPECT_EQ(payload["error"], Value("Incorrect or absent notification name"));
    }
    zentari::platform::Error error = ZTNotificationCenterMonitor::invalidNotificationNameError();
    EXPECT_EQ(error.domain(), "kNotificationMonitorDomain");
    EXPECT_EQ(error.code(), 101);
}
