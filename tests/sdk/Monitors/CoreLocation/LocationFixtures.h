#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Core/MessageProcessing/Senders/ZTErrorSender.h"
#include "Core/MessageProcessing/Senders/ZTEventSender.h"
#include "Core/RequestHandling/RequestRouter/ZTRequestRegistry.h"
#include "Core/RequestHandling/RequestRouter/ZTRequestRouter.h"
#include "Monitors/CoreLocation/ZTLocationMonitor.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/standins/location/LocationManager.h"
#include "platform/standins/runtime/ClassBuilder.h"
#include "platform/standins/runtime/MessageSend.h"
#include "platform/standins/runtime/Runtime.h"
#include "tests/support/RecordingGateway.h"
#include "tests/support/TestRequests.h"
#include "tests/support/WireForm.h"

namespace zt::test {

using zentari::platform::Array;
using zentari::platform::Location;
using zentari::platform::LocationManager;
using zentari::platform::Locations;
using zentari::platform::Map;
using zentari::platform::Value;
using zentari::platform::runtime::Class;
using zentari::platform::runtime::ClassBuilder;
using zentari::platform::runtime::Id;
using zentari::platform::runtime::Object;
using zentari::platform::runtime::Selector;

// A host delegate that keeps what its manager told it.
class RecordingDelegate : public Object {
public:
    void recordLocations(const Locations& locations, const std::string& by = "")
    {
        std::lock_guard lock(mutex);
        deliveries.push_back(locations);
        if (!by.empty())
            receivers.push_back(by);
    }
    void recordFailure(const zentari::platform::Error& error)
    {
        std::lock_guard lock(mutex);
        failures.push_back(error);
    }
    std::vector<Locations> deliveriesSoFar()
    {
        std::lock_guard lock(mutex);
        return deliveries;
    }
    size_t failureCount()
    {
        std::lock_guard lock(mutex);
        return failures.size();
    }

    std::mutex mutex;
    std::vector<Locations> deliveries;
    std::vector<std::string> receivers;
    std::vector<zentari::platform::Error> failures;
};

inline RecordingDelegate* recording(Object* self)
{
    return dynamic_cast<RecordingDelegate*>(self);
}

// A delegate class that handles locations and failures.
inline Class* fullDelegateClass()
{
    static Class* cls = ClassBuilder("LocationTestFullDelegate", zentari::platform::runtime::rootClass())
                            .instancesOf<RecordingDelegate>()
                            .adopt(LocationManager::delegateProtocol())
                            .instanceMethod(LocationManager::kDidUpdateLocations,
                                            [](Object* self, const Id&, const Locations& locations) {
                                                recording(self)->recordLocations(locations, "full");
                                            })
                            .instanceMethod(LocationManager::kDidFailWithError,
                                            [](Object* self, const Id&, const zentari::platform::Error& error) {
                                                recording(self)->recordFailure(error);
                                            })
                            .registerClass();
    return cls;
}

// One that handles locations only.
inline Class* plainDelegateClass()
{
    static Class* cls = ClassBuilder("LocationTestPlainDelegate", zentari::platform::runtime::rootClass())
                            .instancesOf<RecordingDelegate>()
                            .instanceMethod(LocationManager::kDidUpdateLocations,
                                            [](Object* self, const Id&, const Locations& locations) {
                                                recording(self)->recordLocations(locations, "plain");
                                            })
                            .registerClass();
    return cls;
}

// A subclass of the full delegate whose own implementation calls its superclass's.
inline Class* subDelegateClass()
{
    static Class* cls = [] {
        static Class* self = nullptr;
        self = ClassBuilder("LocationTestSubDelegate", fullDelegateClass())
                   .instanceMethod(LocationManager::kDidUpdateLocations,
                                   [](Object* object, const Id& manager, const Locations& locations) {
                                       recording(object)->recordLocations({}, "sub");
                                       zentari::platform::runtime::msgSendSuper<void(Id, Locations)>(
                                           object, self, Selector::named(LocationManager::kDidUpdateLocations), manager, locations);
                                   })
                   .registerClass();
        return self;
    }();
    return cls;
}

inline std::shared_ptr<RecordingDelegate> makeDelegate(Class* cls)
{
    return std::dynamic_pointer_cast<RecordingDelegate>(cls->createInstance());
}

inline Location makeLocation(double latitude, double longitude, double altitude = 0)
{
    Location location;
    location.coordinate = {latitude, longitude};
    location.altitude = altitude;
    location.horizontalAccuracy = 5;
    location.verticalAccuracy = 3;
    location.timestamp = zentari::platform::Date::fromSeconds(1767225600);  // 2026-01-01 00:00:00 UTC
    return location;
}

// Waits until the main queue has run every block handed to it so far.
inline void drainMainQueue()
{
    zentari::platform::MainQueue::queue()->sync([] {});
}

// A location monitor wired to recording senders and to a router, as the monitors controller wires
// a loaded monitor, started once its status observer exists. It leaves the process-wide state (the
// fake, the last location, the permission) as it found it.
struct WiredMonitor {
    explicit WiredMonitor(std::shared_ptr<ZTLocationManagerInterceptor> interceptor = nullptr, bool start = true)
    {
        if (interceptor)
            monitor->initWithArguments({}, interceptor);
        else
            monitor->initWithArguments({});
        monitor->setEventSender(eventSender);
        monitor->setResponseSender(responseSender);
        monitor->setErrorSender(errorSender);
        router->addRequestSubscriptions(monitor->requestSubscriptions());
        drainMainQueue();
        if (start)
            monitor->start();
    }

    ~WiredMonitor()
    {
        monitor->stop();
        monitor->interceptor()->stopMockingLocation();
        LocationManager::setAuthorizationStatus(zentari::platform::kLocationAuthorizationNotDetermined);
        drainMainQueue();
    }

    void request(const std::string& name, const Value& data = Map{}, int number = 7)
    {
        ZTPacket packet = testPacket("location-monitor." + name, number, data, Array{3});
        const ZTRequestClass* requestClass = registry->requestClassByRequestName(packet.messageID);
        ASSERT_TRUE(requestClass) << name;
        router->routeRequest(requestClass->makeRequest(packet));
    }

    std::vector<Value> payloadsNamed(const std::string& messageId)
    {
        std::lock_guard lock(gateway->mutex);
        std::vector<Value> found;
        for (const auto& message : gateway->messages)
            if (message->messageId() == messageId)
                found.push_back(wireForm(*message->payload()));
        return found;
    }

    std::vector<Value> locationEvents() { return payloadsNamed("location.location-updated"); }
    std::vector<Value> trackingEvents() { return payloadsNamed("location.tracking-status-updated"); }

    // The last answer to the request of that name.
    Value answer(const std::string& name)
    {
        auto answers = payloadsNamed("location-monitor." + name + ".response");
        return answers.empty() ? Value() : answers.back();
    }

    void clearMessages()
    {
        std::lock_guard lock(gateway->mutex);
        gateway->messages.clear();
    }

    std::shared_ptr<RecordingGateway> gateway = std::make_shared<RecordingGateway>();
    std::shared_ptr<ZTEventSender> eventSender = std::make_shared<ZTEventSender>(gateway);
    std::shared_ptr<ZTResponseSender> responseSender = std::make_shared<ZTResponseSender>(gateway);
    std::shared_ptr<ZTErrorSender> errorSender = std::make_shared<ZTErrorSender>(gateway);
    std::shared_ptr<ZTRequestRegistry> registry = std::make_shared<ZTRequestRegistry>();
    std::shared_ptr<ZTRequestRouter> router = std::make_shared<ZTRequestRouter>(registry);
    std::shared_ptr<ZTLocationMonitor> monitor = std::make_shared<ZTLocationMonitor>();
};

}  // namespace zt::test
