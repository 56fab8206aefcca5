#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "Monitors/CoreLocation/ZTLocationMock.h"
#include "platform/standins/location/LocationManager.h"
#include "platform/standins/runtime/Class.h"
#include "platform/standins/runtime/WeakHashTable.h"

// Sees every location the host's location-manager delegates receive, and puts a fake one in
// their place while the service asks for it. Its hooks exchange "locationManager:didUpdateLocations:"
// of every delegate class that defines it (also of classes registered later) and the "location"
// getter of "CLLocationManager". The hooks never run host code with the lock held.
class ZTLocationManagerInterceptor {
public:
    using LocationUpdateCallback = std::function<void(const zentari::platform::Locations& locations)>;

    // Made once; its hooks are installed then, when injection is allowed.
    static const std::shared_ptr<ZTLocationManagerInterceptor>& defaultInterceptor();

    // An interceptor without hooks: what the monitor has where injection is not allowed.
    ZTLocationManagerInterceptor() = default;

    void startMockingLocation(const ZTLocationMock& mock);
    void stopMockingLocation();
    // Gives each known manager's delegate the last location on the main queue, or, with none, asks
    // the manager for a fresh one when the delegate handles failures.
    void forceLocationUpdate();

    std::optional<ZTLocationMock> locationMock() const;
    bool mockingEnabled() const;
    std::optional<std::string> mockID() const;
    // The last location handed to a hooked delegate, or the fake.
    std::optional<zentari::platform::Location> lastLocation() const;
    void setLocationUpdateCallback(LocationUpdateCallback callback);

private:
    // Once per process, for the default interceptor, which lives as long as the process.
    void installHooks();
    void injectIntoLocationManagerDelegates();
    void injectLocationsUpdateInto(zentari::platform::runtime::Class* cls);
    void injectLocationGetter();

    // The delegate hook of one class: original is the implementation it replaced there.
    void deliverThroughHook(zentari::platform::runtime::Imp original, zentari::platform::runtime::Object* delegate,
                            const zentari::platform::runtime::Id& manager, const zentari::platform::Locations& locations);
    // The locations to hand on (the fake alone while one is set), with the manager remembered.
    zentari::platform::Locations locationsToDeliver(const zentari::platform::runtime::Id& manager, const zentari::platform::Locations& locations);
    void recordDeliveredLocations(const zentari::platform::Locations& locations);

    mutable std::mutex mutex_;
    std::optional<ZTLocationMock> locationMock_;
    std::optional<zentari::platform::Location> lastLocation_;
    zentari::platform::runtime::WeakHashTable managers_;
    LocationUpdateCallback locationUpdateCallback_;
};
