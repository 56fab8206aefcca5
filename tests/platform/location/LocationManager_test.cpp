#include <gtest/gtest.h>

#include <limits>
#include <mutex>
#include <vector>

#include "platform/dispatch/MainQueue.h"
#include "platform/standins/location/LocationManager.h"
#include "platform/standins/runtime/ClassBuilder.h"
#include "platform/standins/runtime/Runtime.h"

using zentari::platform::Error;
using zentari::platform::kLocationAuthorizationDenied;
using zentari::platform::kLocationAuthorizationWhenInUse;
using zentari::platform::Location;
using zentari::platform::LocationCoordinate2D;
using zentari::platform::LocationManager;
using zentari::platform::Locations;
using zentari::platform::MainQueue;
namespace runtime = zentari::platform::runtime;
using runtime::Class;
using runtime::ClassBuilder;
using runtime::Id;
using runtime::Object;

namespace {

// Keeps every call its manager made, and on which queue.
class Recorder : public Object {
public:
    std::mutex mutex;
    std::vector<Locations> locations;
    std::vector<Error> failures;
    std::vector<int32_t> statuses;
    std::vector<bool> onMainQueue;
};

Recorder* recorder(Object* self)
{
    return dynamic_cast<Recorder*>(self);
}

Class* recorderClass()
{
    static Class* cls = ClassBuilder("LocationManagerTestRecorder", runtime::rootClass())
                            .instancesOf<Recorder>()
                            .adopt(LocationManager::delegateProtocol())
                            .instanceMethod(LocationManager::kDidUpdateLocations,
                                            [](Object* self, const Id&, const Locations& locations) {
                                                std::lock_guard lock(recorder(self)->mutex);
                                                recorder(self)->locations.push_back(locations);
                                                recorder(self)->onMainQueue.push_back(MainQueue::queue()->isCurrent());
                                            })
                            .instanceMethod(LocationManager::kDidFailWithError,
                                            [](Object* self, const Id&, const Error& error) {
                                                std::lock_guard lock(recorder(self)->mutex);
                                                recorder(self)->failures.push_back(error);
                                                recorder(self)->onMainQueue.push_back(MainQueue::queue()->isCurrent());
                                            })
                            .instanceMethod(LocationManager::kDidChangeAuthorizationStatus,
                                            [](Object* self, const Id&, int32_t status) {
                                                std::lock_guard lock(recorder(self)->mutex);
                                                recorder(self)->statuses.push_back(status);
                                            })
                            .registerClass();
    return cls;
}

std::shared_ptr<Recorder> makeRecorder()
{
    return std::dynamic_pointer_cast<Recorder>(recorderClass()->createInstance());
}

void drainMainQueue()
{
    MainQueue::queue()->sync([] {});
}

Location at(double latitude, double longitude)
{
    Location location;
    location.coordinate = {latitude, longitude};
    return location;
}

}  // namespace

TEST(LocationManager, DeliveredPositionsReachTheDelegateAndBecomeTheLocation)
{
    auto manager = LocationManager::create();
    ASSERT_TRUE(manager);
    auto delegate = makeRecorder();
    manager->setDelegate(delegate);
    EXPECT_EQ(manager->delegate(), delegate);
    EXPECT_EQ(manager->location(), std::nullopt);

    manager->deliverLocations({});
    manager->deliverLocations({at(1, 2), at(3, 4)});

    EXPECT_EQ(delegate->locations, (std::vector<Locations>{{at(1, 2), at(3, 4)}}));
    EXPECT_EQ(delegate->onMainQueue, std::vector<bool>{false});
    EXPECT_EQ(manager->location(), at(3, 4));
}

TEST(LocationManager, RequestLocationAnswersOnTheMainQueueWithTheLastPositionOrAFailure)
{
    auto manager = LocationManager::create();
    auto delegate = makeRecorder();
    manager->setDelegate(delegate);

    manager->requestLocation();
    drainMainQueue();
    ASSERT_EQ(delegate->failures.size(), 1u);
    EXPECT_EQ(delegate->failures[0].domain(), LocationManager::kErrorDomain);
    EXPECT_EQ(delegate->failures[0].code(), LocationManager::kErrorLocationUnknown);

    manager->deliverLocations({at(5, 6)});
    manager->requestLocation();
    drainMainQueue();
    EXPECT_EQ(delegate->locations.back(), Locations{at(5, 6)});
    EXPECT_EQ(delegate->onMainQueue, (std::vector<bool>{true, false, true}));
}

TEST(LocationManager, TheDelegateIsHeldWeakly)
{
    auto manager = LocationManager::create();
    manager->setDelegate(makeRecorder());
    EXPECT_EQ(manager->delegate(), nullptr);
    manager->deliverLocations({at(1, 1)});
    EXPECT_EQ(manager->location(), at(1, 1));
}

TEST(LocationManager, AChangedAuthorizationStatusIsToldToEveryManagersDelegate)
{
    auto first = LocationManager::create();
    auto second = LocationManager::create();
    auto firstDelegate = makeRecorder();
    auto secondDelegate = makeRecorder();
    first->setDelegate(firstDelegate);
    second->setDelegate(secondDelegate);
    const int32_t before = LocationManager::authorizationStatus();

    LocationManager::setAuthorizationStatus(kLocationAuthorizationDenied);
    LocationManager::setAuthorizationStatus(kLocationAuthorizationDenied);
    LocationManager::setAuthorizationStatus(kLocationAuthorizationWhenInUse);
    drainMainQueue();

    EXPECT_EQ(LocationManager::authorizationStatus(), kLocationAuthorizationWhenInUse);
    const std::vector<int32_t> told{kLocationAuthorizationDenied, kLocationAuthorizationWhenInUse};
    EXPECT_EQ(firstDelegate->statuses, told);
    EXPECT_EQ(secondDelegate->statuses, told);

    LocationManager::setAuthorizationStatus(before);
    drainMainQueue();
}

TEST(LocationCoordinate2D, ValidWithinTheRangesOfLatitudeAndLongitude)
{
    struct Case {
        LocationCoordinate2D coordinate;
        bool valid;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const Case& c : {Case{{0, 0}, true}, Case{{90, 180}, true}, Case{{-90, -180}, true}, Case{{90.0001, 0}, false},
                          Case{{0, -180.0001}, false}, Case{{nan, 0}, false}, Case{{0, std::numeric_limits<double>::infinity()}, false}}) {
        SCOPED_TRACE(testing::Message() << c.coordinate.latitude << ", " << c.coordinate.longitude);
        EXPECT_EQ(c.coordinate.isValid(), c.valid);
    }
}
