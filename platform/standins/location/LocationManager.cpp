#include "platform/standins/location/LocationManager.h"

#include <atomic>

#include "platform/dispatch/MainQueue.h"
#include "platform/standins/runtime/ClassBuilder.h"
#include "platform/standins/runtime/MessageSend.h"
#include "platform/standins/runtime/ProtocolBuilder.h"
#include "platform/standins/runtime/Runtime.h"
#include "platform/standins/runtime/WeakHashTable.h"
#include "platform/values/Error.h"

namespace zentari::platform {

using runtime::Class;
using runtime::Id;
using runtime::Selector;

namespace {

std::atomic<int32_t>& currentAuthorizationStatus()
{
    static std::atomic<int32_t> status{kLocationAuthorizationNotDetermined};
    return status;
}

// Every manager alive, so a change of permission reaches all their delegates.
runtime::WeakHashTable& allManagers()
{
    static auto* managers = new runtime::WeakHashTable();
    return *managers;
}

LocationManager* asManager(runtime::Object* self)
{
    return dynamic_cast<LocationManager*>(self);
}

void tellAuthorizationStatus(const Id& manager, int32_t status)
{
    static const Selector selector = Selector::named(LocationManager::kDidChangeAuthorizationStatus);
    Id delegate = runtime::msgSend<Id>(manager, Selector::named("delegate"));
    if (runtime::respondsToSelector(delegate, selector))
        runtime::msgSend<void(Id, int32_t)>(delegate, selector, manager, status);
}

}  // namespace

const runtime::Protocol* LocationManager::delegateProtocol()
{
    static const runtime::Protocol* const protocol = [] {
        runtime::ProtocolBuilder(kDelegateProtocolName)
            .optionalInstanceMethod<void(Id, Locations)>(kDidUpdateLocations)
            .optionalInstanceMethod<void(Id, Error)>(kDidFailWithError)
            .optionalInstanceMethod<void(Id, int32_t)>(kDidChangeAuthorizationStatus)
            .registerProtocol();
        return runtime::lookUpProtocol(kDelegateProtocolName);
    }();
    return protocol;
}

Class* LocationManager::managerClass()
{
    static Class* const cls = registerManagerClass();
    return cls;
}

Class* LocationManager::registerManagerClass()
{
    delegateProtocol();
    return runtime::ClassBuilder(kClassName, runtime::rootClass())
        .allocator([](Class* cls) -> Id {
            auto manager = runtime::makeObject<LocationManager>(cls);
            allManagers().add(manager);
            return manager;
        })
        .instanceMethod("delegate",
                        [](runtime::Object* self) -> Id {
                            auto* manager = asManager(self);
                            return manager ? manager->delegate_.load() : nullptr;
                        })
        .instanceMethod("setDelegate:",
                        [](runtime::Object* self, const Id& delegate) {
                            if (auto* manager = asManager(self))
                                manager->delegate_.store(delegate);
                        })
        .instanceMethod("location",
                        [](runtime::Object* self) -> std::optional<Location> {
                            auto* manager = asManager(self);
                            return manager ? manager->storedLocation() : std::nullopt;
                        })
        .instanceMethod("requestLocation",
                        [](runtime::Object* self) {
                            auto* manager = asManager(self);
                            if (!manager)
                                return;
                            std::weak_ptr<runtime::Object> weakManager = manager->self();
                            MainQueue::queue()->async([weakManager] {
                                if (auto alive = std::dynamic_pointer_cast<LocationManager>(weakManager.lock()))
                                    alive->deliverRequestedLocation();
                            });
                        })
        .classMethod("authorizationStatus", [](runtime::Object*) -> int32_t { return currentAuthorizationStatus().load(); })
        .registerClass();
}

std::shared_ptr<LocationManager> LocationManager::create()
{
    Id allocated = runtime::msgSend<Id>(managerClass(), Selector::named("alloc"));
    return std::dynamic_pointer_cast<LocationManager>(runtime::msgSend<Id>(allocated, Selector::named("init")));
}

Id LocationManager::self()
{
    return retain();
}

Id LocationManager::delegate()
{
    return runtime::msgSend<Id>(this, Selector::named("delegate"));
}

void LocationManager::setDelegate(const Id& delegate)
{
    runtime::msgSend<void(Id)>(this, Selector::named("setDelegate:"), delegate);
}

std::optional<Location> LocationManager::location()
{
    return runtime::msgSend<std::optional<Location>>(this, Selector::named("location"));
}

void LocationManager::requestLocation()
{
    runtime::msgSend<void>(this, Selector::named("requestLocation"));
}

int32_t LocationManager::authorizationStatus()
{
    return runtime::msgSend<int32_t>(managerClass(), Selector::named("authorizationStatus"));
}

std::optional<Location> LocationManager::storedLocation()
{
    std::lock_guard lock(mutex_);
    return location_;
}

void LocationManager::deliverLocations(const Locations& locations)
{
    static const Selector selector = Selector::named(kDidUpdateLocations);
    if (locations.empty())
        return;
    {
        std::lock_guard lock(mutex_);
        location_ = locations.back();
    }
    Id delegate = this->delegate();
    if (runtime::respondsToSelector(delegate, selector))
        runtime::msgSend<void(Id, Locations)>(delegate, selector, self(), locations);
}

void LocationManager::deliverRequestedLocation()
{
    static const Selector didUpdate = Selector::named(kDidUpdateLocations);
    static const Selector didFail = Selector::named(kDidFailWithError);
    Id delegate = this->delegate();
    if (auto last = storedLocation()) {
        if (runtime::respondsToSelector(delegate, didUpdate))
            runtime::msgSend<void(Id, Locations)>(delegate, didUpdate, self(), Locations{*last});
    } else if (runtime::respondsToSelector(delegate, didFail)) {
        runtime::msgSend<void(Id, Error)>(delegate, didFail, self(), Error(kErrorDomain, kErrorLocationUnknown));
    }
}

void LocationManager::setAuthorizationStatus(int32_t status)
{
    if (currentAuthorizationStatus().exchange(status) == status)
        return;
    for (const Id& manager : allManagers().allObjects())
        MainQueue::queue()->async([weakManager = std::weak_ptr<runtime::Object>(manager), status] {
            if (Id alive = weakManager.lock())
                tellAuthorizationStatus(alive, status);
        });
}

}  // namespace zentari::platform
