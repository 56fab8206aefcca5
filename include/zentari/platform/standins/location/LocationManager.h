#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "zentari/platform/standins/location/Location.h"
#include "zentari/platform/standins/location/LocationAuthorizationStatus.h"
#include "zentari/platform/standins/runtime/Class.h"
#include "zentari/platform/standins/runtime/Object.h"
#include "zentari/platform/standins/runtime/Protocol.h"
#include "zentari/platform/standins/runtime/WeakReference.h"

namespace zentari::platform {

using Locations = std::vector<Location>;

// The location manager of the runtime class "CLLocationManager". Linux has no positioning service
// behind it: the host feeds the positions it gets from its own source with deliverLocations, and
// sets the authorization status it has. The manager tells its delegate (held weakly) through the
// methods of the protocol "CLLocationManagerDelegate", which a host's delegate class adopts:
//
//     ClassBuilder("MapDelegate", runtime::rootClass())
//         .adopt(LocationManager::delegateProtocol())
//         .instanceMethod(LocationManager::kDidUpdateLocations,
//                         [](runtime::Object* self, const runtime::Id& manager, const Locations& locations) { ... })
//         .registerClass();
//
// The C++ calls are thin wrappers over message sends, so that methods exchanged on the runtime
// classes take effect for them too.
class LocationManager : public runtime::Object {
public:
    static constexpr const char* kClassName = "CLLocationManager";
    static constexpr const char* kDelegateProtocolName = "CLLocationManagerDelegate";
    // void (Id manager, Locations locations)
    static constexpr const char* kDidUpdateLocations = "locationManager:didUpdateLocations:";
    // void (Id manager, Error error)
    static constexpr const char* kDidFailWithError = "locationManager:didFailWithError:";
    // void (Id manager, int32_t status)
    static constexpr const char* kDidChangeAuthorizationStatus = "locationManager:didChangeAuthorizationStatus:";
    static constexpr const char* kErrorDomain = "kCLErrorDomain";
    static constexpr int64_t kErrorLocationUnknown = 0;

    // Registered on first use, with the delegate protocol.
    static runtime::Class* managerClass();
    static const runtime::Protocol* delegateProtocol();

    // A new manager, made by the class ("alloc", "init").
    static std::shared_ptr<LocationManager> create();

    runtime::Id delegate();
    void setDelegate(const runtime::Id& delegate);
    // The position delivered last, if any ("location").
    std::optional<Location> location();
    // Asks for one position: later, on the main queue, the delegate gets the last delivered one,
    // or a failure of code kErrorLocationUnknown when there is none ("requestLocation").
    void requestLocation();
    // "authorizationStatus", a class method; kLocationAuthorizationNotDetermined until the host sets one.
    static int32_t authorizationStatus();

    // The host's source reports positions: they become the manager's location, and its delegate
    // gets them at once on the calling thread. Nothing happens for an empty list.
    void deliverLocations(const Locations& locations);
    // The host's permission changed: every manager's delegate is told on the main queue when the
    // status differs from the one before.
    static void setAuthorizationStatus(int32_t status);

private:
    static runtime::Class* registerManagerClass();
    runtime::Id self();
    std::optional<Location> storedLocation();
    void deliverRequestedLocation();

    runtime::WeakReference<> delegate_;
    std::mutex mutex_;
    std::optional<Location> location_;
};

}  // namespace zentari::platform
