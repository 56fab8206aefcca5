#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Core/Monitors/ZTMonitorsController.h"
#include "Core/Monitors/ZTMonitorsRegistry.h"
#include "LocationFixtures.h"
#include "Monitors/CoreLocation/ZTLocationEvent.h"
#include "platform/text/DateFormatter.h"
#include "tests/support/LogCapture.h"

using namespace zt::test;

namespace {

Value locationMap(double latitude, double longitude, double altitude, double horizontal = 5, double vertical = 3)
{
    return Value(Map{{"altitude", altitude},
                     {"verticalAccuracy", vertical},
                     {"horizontalAccuracy", horizontal},
                     {"coordinate", Map{{"latitude", latitude}, {"longitude", longitude}}}});
}

std::string localText(zentari::platform::Date date)
{
    return zentari::platform::DateFormatter("yyyy-MM-dd HH:mm:ss ZZZ", zentari::platform::DateFormatter::Zone::Local).format(date);
}

struct HostManager {
    explicit HostManager(Class* delegateClass) : delegate(makeDelegate(delegateClass)) { manager->setDelegate(delegate); }

    std::shared_ptr<LocationManager> manager = LocationManager::create();
    std::shared_ptr<RecordingDelegate> delegate;
};

}  // namespace

TEST(ZTLocationMonitor, TheRegistryLoadsItWithItsFiveRequestsInOrder)
{
    auto gateway = std::make_shared<RecordingGateway>();
    auto router = std::make_shared<ZTRequestRouter>(std::make_shared<ZTRequestRegistry>());
    auto controller = std::make_shared<ZTMonitorsController>(
        ZTMonitorsRegistry::defaultRegistry(), std::make_shared<ZTEventSender>(gateway), std::make_shared<ZTResponseSender>(gateway),
        router, std::make_shared<ZTErrorSender>(gateway));

    controller->loadMonitor("location");

    auto monitor = std::dynamic_pointer_cast<ZTLocationMonitor>(controller->monitorWithID("location"));
    ASSERT_TRUE(monitor);
    EXPECT_EQ(monitor->interceptor(), ZTLocationManagerInterceptor::defaultInterceptor());
    std::vector<std::string> names;
    for (const auto& subscription : monitor->requestSubscriptions())
        names.push_back(subscription.requestClass().requestName().rawID());
    EXPECT_EQ(names, (std::vector<std::string>{"location-monitor.force-permissions", "location-monitor.update-location",
                                               "location-monitor.enable-mock", "location-monitor.stop-mocking",
                                               "location-monitor.get-auth-status"}));
    drainMainQueue();
}

TEST(ZTLocationMonitor, LocationsTheHostsDelegatesReceiveReachTheServiceAsEvents)
{
    WiredMonitor f;
    HostManager host(fullDelegateClass());
    Location first = makeLocation(48.85, 2.35, 35);
    Location second = makeLocation(48.86, 2.36, 40);

    host.manager->deliverLocations({first, second});

    ASSERT_EQ(host.delegate->deliveriesSoFar(), (std::vector<Locations>{{first, second}}));
    auto events = f.locationEvents();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0]["location"], locationMap(48.85, 2.35, 35));
    EXPECT_EQ(events[1]["location"], locationMap(48.86, 2.36, 40));
    EXPECT_EQ(events[1]["timestamp"], Value(localText(second.timestamp)));
    EXPECT_EQ(events[1]["mock"], Value(false));
    EXPECT_TRUE(events[1]["mockID"].isNil());
    {
        std::lock_guard lock(f.gateway->mutex);
        EXPECT_EQ(f.gateway->messages.front()->channelIds(), Array{});
    }

    f.request("update-location");
    Value data = f.answer("update-location")["data"];
    EXPECT_EQ(data["location"], locationMap(48.86, 2.36, 40));
    EXPECT_EQ(data["mock"], Value(false));
}

TEST(ZTLocationMonitor, UpdateLocationBeforeAnyLocationAnswersNilLocationAndTimestamp)
{
    WiredMonitor f;

    f.request("update-location");

    Value answer = f.answer("update-location");
    EXPECT_EQ(answer["success"], Value(1u));
    const Map* data = answer["data"].map();
    ASSERT_TRUE(data);
    EXPECT_TRUE(data->contains("location"));
    EXPECT_TRUE(data->contains("timestamp"));
    EXPECT_TRUE((*data)["location"].isNil());
    EXPECT_TRUE((*data)["timestamp"].isNil());
    EXPECT_EQ((*data)["mock"], Value(false));
}

TEST(ZTLocationMonitor, AFakeLocationReachesTheHostsDelegatesAndTheGetter)
{
    WiredMonitor f;
    HostManager host(fullDelegateClass());
    Location real = makeLocation(10, 20);
    host.manager->deliverLocations({real});
    f.clearMessages();

    f.request("enable-mock", Map{{"latitude", 45},
                                 {"longitude", -73.5},
                                 {"altitude", 12.5},
                                 {"horizontalAccuracy", 4u},
                                 {"speed", 1.5},
                                 {"timestamp", "2026-03-04 05:06:07 GMT+01:00"},
                                 {"mockID", "mock-1"}});
    EXPECT_EQ(f.answer("enable-mock")["data"], Value(Map{{"success", true}}));
    drainMainQueue();

    // At once, on the main queue, to every known manager's delegate.
    auto deliveries = host.delegate->deliveriesSoFar();
    ASSERT_EQ(deliveries.size(), 2u);
    ASSERT_EQ(deliveries[1].size(), 1u);
    const Location& fake = deliveries[1][0];
    EXPECT_EQ(fake.coordinate, (zentari::platform::LocationCoordinate2D{45, -73.5}));
    EXPECT_EQ(fake.altitude, 12.5);
    EXPECT_EQ(fake.horizontalAccuracy, 4);
    EXPECT_EQ(fake.speed, 1.5);
    EXPECT_EQ(fake.timestamp, zentari::platform::Date::fromSeconds(1772597167));
    auto events = f.locationEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["mock"], Value(true));
    EXPECT_EQ(events[0]["mockID"], Value("mock-1"));
    EXPECT_EQ(events[0]["location"], locationMap(45, -73.5, 12.5, 4, 0));

    // The getter of every manager, and every later delivery, carry the fake alone.
    EXPECT_EQ(host.manager->location(), fake);
    EXPECT_EQ(LocationManager::create()->location(), fake);
    host.manager->deliverLocations({makeLocation(1, 1), makeLocation(2, 2)});
    EXPECT_EQ(host.delegate->deliveriesSoFar().back(), Locations{fake});

    f.request("update-location");
    EXPECT_EQ(f.answer("update-location")["data"]["mockID"], Value("mock-1"));
}

TEST(ZTLocationMonitor, StopMockingAsksManagersWhoseDelegatesHandleFailuresForAFreshLocation)
{
    WiredMonitor f;
    HostManager full(fullDelegateClass());
    HostManager plain(plainDelegateClass());
    Location real = makeLocation(10, 20);
    full.manager->deliverLocations({real});
    plain.manager->deliverLocations({real});
    f.request("enable-mock", Map{{"latitude", 1}, {"longitude", 2}, {"mockID", "m"}});
    drainMainQueue();
    size_t plainDeliveries = plain.delegate->deliveriesSoFar().size();
    f.clearMessages();

    f.request("stop-mocking");
    drainMainQueue();

    EXPECT_EQ(f.answer("stop-mocking")["data"], Value(Map{{"success", true}}));
    // The full delegate's manager answered requestLocation with its own last position.
    EXPECT_EQ(full.delegate->deliveriesSoFar().back(), Locations{real});
    EXPECT_EQ(plain.delegate->deliveriesSoFar().size(), plainDeliveries);
    EXPECT_EQ(full.manager->location(), real);
    auto events = f.locationEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["mock"], Value(false));
    EXPECT_TRUE(events[0]["mockID"].isNil());
}

TEST(ZTLocationMonitor, BadMockValuesAreAnsweredWithErrorsAndLeaveTheRunningFake)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        Map payload;
        const char* error;
    };
    const std::vector<Case> cases = {
        {"latitude above 90", {{"latitude", 91}, {"longitude", 0}}, "Coordinate invalid"},
        {"longitude above 180", {{"latitude", 45}, {"longitude", 200}}, "Coordinate invalid"},
        {"latitude below -90", {{"latitude", -90.5}}, "Coordinate invalid"},
        {"longitude below -180", {{"longitude", -180.01}}, "Coordinate invalid"},
        {"latitude not a number", {{"latitude", nan}}, "Coordinate invalid"},
        {"longitude infinite", {{"longitude", infinity}}, "Coordinate invalid"},
        {"latitude as text", {{"latitude", "45"}}, "Coordinate invalid"},
        {"longitude as a boolean", {{"longitude", true}}, "Coordinate invalid"},
        {"altitude as text", {{"altitude", "high"}}, "Location values invalid"},
        {"speed not a number", {{"speed", nan}}, "Location values invalid"},
        {"course infinite", {{"course", -infinity}}, "Location values invalid"},
        {"accuracy as a map", {{"verticalAccuracy", Map{}}}, "Location values invalid"},
        {"mock id as a number", {{"mockID", 7}}, "Location values invalid"},
    };
    WiredMonitor f;
    f.request("enable-mock", Map{{"latitude", 5}, {"longitude", 6}, {"mockID", "running"}});
    ASSERT_TRUE(f.monitor->interceptor()->mockingEnabled());

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        f.clearMessages();
        f.request("enable-mock", c.payload);
        Value answer = f.answer("enable-mock");
        EXPECT_EQ(answer["success"], Value(0u));
        EXPECT_EQ(answer["error"], Value(c.error));
        EXPECT_EQ(f.monitor->interceptor()->mockID(), "running");
        EXPECT_EQ(f.monitor->interceptor()->lastLocation()->coordinate, (zentari::platform::LocationCoordinate2D{5, 6}));
    }
}

TEST(ZTLocationMonitor, MockValuesThatAreMissingOrAtTheLimitsAreAccepted)
{
    const std::vector<Map> payloads = {
        {},
        {{"latitude", 0}, {"longitude", 0}},
        {{"latitude", 90}, {"longitude", -180}},
        {{"latitude", -90}, {"longitude", 180u}},
        {{"latitude", Value::null()}, {"speed", Value::null()}, {"mockID", Value::null()}},
        {{"latitude", 12}, {"timestamp", 42}},
    };
    WiredMonitor f;
    for (const auto& payload : payloads) {
        SCOPED_TRACE(Value(payload).description());
        f.clearMessages();
        f.request("enable-mock", payload);
        EXPECT_EQ(f.answer("enable-mock")["data"], Value(Map{{"success", true}}));
        EXPECT_TRUE(f.monitor->interceptor()->mockingEnabled());
    }
}

TEST(ZTLocationMonitor, MockTimestampsInBothZoneFormsAreRead)
{
    WiredMonitor f;
    const zentari::platform::Date expected = zentari::platform::Date::fromSeconds(1772597167);
    for (const char* text : {"2026-03-04 05:06:07 GMT+01:00", "2026-03-04 04:06:07 GMT", "2026-03-04 06:06:07 +0200"}) {
        SCOPED_TRACE(text);
        f.request("enable-mock", Map{{"timestamp", text}});
        EXPECT_EQ(f.monitor->interceptor()->lastLocation()->timestamp, expected);
    }

    const zentari::platform::Date before = zentari::platform::Date::now();
    f.request("enable-mock", Map{{"timestamp", "yesterday"}});
    EXPECT_GE(f.monitor->interceptor()->lastLocation()->timestamp, before);
}

TEST(ZTLocationMonitor, ADelegateThatCallsItsSuperclassGivesOneEventPerDelivery)
{
    WiredMonitor f;
    HostManager host(subDelegateClass());
    Location location = makeLocation(3, 4);

    host.manager->deliverLocations({location});

    EXPECT_EQ(host.delegate->receivers, (std::vector<std::string>{"sub", "full"}));
    EXPECT_EQ(host.delegate->deliveriesSoFar().back(), Locations{location});
    EXPECT_EQ(f.locationEvents().size(), 1u);
}

TEST(ZTLocationMonitor, DelegateClassesRegisteredAfterTheMonitorAreHookedToo)
{
    WiredMonitor f;
    Class* late = ClassBuilder("LocationTestLateDelegate", zentari::platform::runtime::rootClass())
                      .instancesOf<RecordingDelegate>()
                      .instanceMethod(LocationManager::kDidUpdateLocations,
                                      [](Object* self, const Id&, const Locations& locations) {
                                          recording(self)->recordLocations(locations);
                                      })
                      .registerClass();
    ASSERT_TRUE(late);
    HostManager host(late);

    host.manager->deliverLocations({makeLocation(7, 8)});

    EXPECT_EQ(host.delegate->deliveriesSoFar().size(), 1u);
    EXPECT_EQ(f.locationEvents().size(), 1u);
}

TEST(ZTLocationMonitor, StoppingDetachesTheMonitorButKeepsHooksAndTheFake)
{
    WiredMonitor f;
    HostManager host(fullDelegateClass());
    f.request("enable-mock", Map{{"latitude", 1}, {"longitude", 2}, {"mockID", "kept"}});
    drainMainQueue();
    f.monitor->stop();
    f.clearMessages();

    host.manager->deliverLocations({makeLocation(50, 60)});
    LocationManager::setAuthorizationStatus(zentari::platform::kLocationAuthorizationAlways);
    drainMainQueue();

    EXPECT_EQ(host.delegate->deliveriesSoFar().back()[0].coordinate, (zentari::platform::LocationCoordinate2D{1, 2}));
    EXPECT_TRUE(f.locationEvents().empty());
    EXPECT_TRUE(f.trackingEvents().empty());

    f.monitor->start();
    host.manager->deliverLocations({makeLocation(50, 60)});
    auto events = f.locationEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["mockID"], Value("kept"));
}

TEST(ZTLocationMonitor, PermissionChangesAndTheStatusRequests)
{
    LogCapture logs;
    WiredMonitor f;
    ASSERT_TRUE(f.monitor->statusObserver());
    EXPECT_EQ(f.monitor->statusObserver()->currentStatus(), zentari::platform::kLocationAuthorizationNotDetermined);

    LocationManager::setAuthorizationStatus(zentari::platform::kLocationAuthorizationAlways);
    drainMainQueue();
    ASSERT_EQ(f.trackingEvents(), (std::vector<Value>{Value(Map{{"location", true}})}));
    EXPECT_EQ(logs.entriesWithMessage("Status event: 3").size(), 1u);
    f.request("get-auth-status");
    EXPECT_EQ(f.answer("get-auth-status")["data"], Value(Map{{"location", true}}));

    struct Case {
        int32_t status;
        bool success;
        size_t trackingEvents;
    };
    for (const Case& c : {Case{zentari::platform::kLocationAuthorizationAlways, true, 1}, Case{zentari::platform::kLocationAuthorizationDenied, false, 0},
                          Case{zentari::platform::kLocationAuthorizationRestricted, false, 0},
                          Case{zentari::platform::kLocationAuthorizationNotDetermined, true, 0},
                          Case{zentari::platform::kLocationAuthorizationWhenInUse, true, 0}}) {
        SCOPED_TRACE(c.status);
        LocationManager::setAuthorizationStatus(c.status);
        drainMainQueue();
        f.clearMessages();
        f.request("force-permissions");
        EXPECT_EQ(f.answer("force-permissions")["data"], Value(Map{{"success", c.success}}));
        auto tracking = f.trackingEvents();
        ASSERT_EQ(tracking.size(), c.trackingEvents);
        if (c.trackingEvents) {
            EXPECT_EQ(tracking[0], Value(Map{{"location", true}}));
        }
    }

    f.request("get-auth-status");
    EXPECT_EQ(f.answer("get-auth-status")["data"], Value(Map{{"location", false}}));
}

TEST(ZTLocationMonitor, AMonitorStartedBeforeItsObserverExistsStillReportsStatusChanges)
{
    WiredMonitor f(nullptr, false);
    zentari::platform::MainQueue::queue()->sync([&] {
        // Recreated here, with the start landing before the main queue makes the observer.
        f.monitor = std::make_shared<ZTLocationMonitor>();
        f.monitor->initWithArguments({});
        f.monitor->setEventSender(f.eventSender);
        f.monitor->start();
        EXPECT_FALSE(f.monitor->statusObserver());
    });
    drainMainQueue();

    LocationManager::setAuthorizationStatus(zentari::platform::kLocationAuthorizationAlways);
    drainMainQueue();

    EXPECT_EQ(f.trackingEvents().size(), 1u);
}

TEST(ZTLocationMonitorDeathTest, WithoutInjectionNoHookIsInstalledAndMockingChangesOnlyTheAnswer)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // In a fresh process, where no earlier test made the default interceptor.
    EXPECT_EXIT(
        {
            WiredMonitor f(std::make_shared<ZTLocationManagerInterceptor>());
            HostManager host(fullDelegateClass());
            Location real = makeLocation(10, 20);
            host.manager->deliverLocations({real});
            f.request("enable-mock", Map{{"latitude", 1}, {"longitude", 2}, {"mockID", "m"}});
            drainMainQueue();
            f.request("update-location");
            bool ok = !fullDelegateClass()->ownMethod(Selector::named("ztr_locationManager:didUpdateLocations:")) &&
                      !LocationManager::managerClass()->ownMethod(Selector::named("ztr_location")) &&
                      f.locationEvents().empty() && host.manager->location() == real &&
                      host.delegate->deliveriesSoFar().size() == 1 &&
                      f.answer("update-location")["data"]["location"] == locationMap(1, 2, 0, 0, 0);
            std::exit(ok ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}
