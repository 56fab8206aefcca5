#include "Monitors/CoreLocation/ZTLocationManagerInterceptor.h"

#include "Core/Environment/ZTEnvironment.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/standins/runtime/MessageSend.h"
#include "platform/standins/runtime/Runtime.h"

using zentari::platform::Location;
using zentari::platform::LocationManager;
using zentari::platform::Locations;
using zentari::platform::runtime::Class;
using zentari::platform::runtime::Id;
using zentari::platform::runtime::Imp;
using zentari::platform::runtime::Method;
using zentari::platform::runtime::Object;
using zentari::platform::runtime::Selector;

namespace {

const Selector& didUpdateLocationsSelector()
{
    static const Selector selector = Selector::named(LocationManager::kDidUpdateLocations);
    return selector;
}

Selector hookSelectorFor(const Selector& selector)
{
    return Selector::named("ztr_" + selector.name());
}

}  // namespace

const std::shared_ptr<ZTLocationManagerInterceptor>& ZTLocationManagerInterceptor::defaultInterceptor()
{
    // Never destroyed: the hooks point at it for the rest of the process.
    static const auto* interceptor = [] {
        auto* made = new std::shared_ptr<ZTLocationManagerInterceptor>(std::make_shared<ZTLocationManagerInterceptor>());
        if (ZTEnvironment::injectionAllowed())
            (*made)->installHooks();
        return made;
    }();
    return *interceptor;
}

void ZTLocationManagerInterceptor::installHooks()
{
    injectIntoLocationManagerDelegates();
    injectLocationGetter();
}

void ZTLocationManagerInterceptor::injectIntoLocationManagerDelegates()
{
    // Host classes are registered at run time, also after the monitor is made: each is looked at
    // as it is registered, the existing ones first.
    zentari::platform::runtime::observeClassRegistrations([this](Class* cls) { injectLocationsUpdateInto(cls); });
}

void ZTLocationManagerInterceptor::injectLocationsUpdateInto(Class* cls)
{
    const Selector& selector = didUpdateLocationsSelector();
    Method* own = cls->ownMethod(selector);
    if (!own)
        return;
    auto declared = LocationManager::delegateProtocol()->methodDescription(selector, false, true);
    if (!declared || !(own->typeEncoding() == declared->typeEncoding))
        return;
    Imp original = own->implementation();
    Imp hook = zentari::platform::runtime::makeImp([this, original](Object* self, const Id& manager, const Locations& locations) {
        deliverThroughHook(original, self, manager, locations);
    });
    Selector hookSelector = hookSelectorFor(selector);
    if (cls->addMethod(hookSelector, hook, declared->typeEncoding))
        zentari::platform::runtime::exchangeImplementations(own, cls->ownMethod(hookSelector));
}

void ZTLocationManagerInterceptor::injectLocationGetter()
{
    static const Selector selector = Selector::named("location");
    static const Selector hookSelector = hookSelectorFor(selector);
    Class* target = LocationManager::managerClass();
    Method* found = target->instanceMethod(selector);
    if (!found) {
        found = target->classMethod(selector);
        target = target->metaclass();
    }
    if (!found)
        return;
    Imp hook = zentari::platform::runtime::makeImp([this](Object* self) -> std::optional<Location> {
        if (auto mock = locationMock())
            return mock->location();
        return zentari::platform::runtime::msgSend<std::optional<Location>>(self, hookSelector);
    });
    if (target->addMethod(hookSelector, hook, found->typeEncoding()))
        zentari::platform::runtime::exchangeImplementations(found, target->ownMethod(hookSelector));
}

void ZTLocationManagerInterceptor::deliverThroughHook(Imp original, Object* delegate, const Id& manager,
                                                      const Locations& locations)
{
    // A delegate whose implementation calls its superclass's, itself hooked, passes through two
    // hooks in one delivery; only the outer one replaces and records, so each delivery counts once.
    static thread_local bool delivering = false;
    if (delivering) {
        original->call<void(Id, Locations)>(delegate, manager, locations);
        return;
    }
    delivering = true;
    Locations delivered = locationsToDeliver(manager, locations);
    original->call<void(Id, Locations)>(delegate, manager, delivered);
    delivering = false;
    recordDeliveredLocations(delivered);
}

Locations ZTLocationManagerInterceptor::locationsToDeliver(const Id& manager, const Locations& locations)
{
    if (manager)
        managers_.add(manager);
    std::lock_guard lock(mutex_);
    return locationMock_ ? Locations{locationMock_->location()} : locations;
}

void ZTLocationManagerInterceptor::recordDeliveredLocations(const Locations& locations)
{
    LocationUpdateCallback callback;
    {
        std::lock_guard lock(mutex_);
        if (!locations.empty())
            lastLocation_ = locations.back();
        callback = locationUpdateCallback_;
    }
    if (callback)
        callback(locations);
}

void ZTLocationManagerInterceptor::startMockingLocation(const ZTLocationMock& mock)
{
    {
        std::lock_guard lock(mutex_);
        locationMock_ = mock;
        lastLocation_ = mock.location();
    }
    forceLocationUpdate();
}

void ZTLocationManagerInterceptor::stopMockingLocation()
{
    {
        std::lock_guard lock(mutex_);
        locationMock_.reset();
        lastLocation_.reset();
    }
    forceLocationUpdate();
}

void ZTLocationManagerInterceptor::forceLocationUpdate()
{
    static const Selector delegateSelector = Selector::named("delegate");
    static const Selector requestLocation = Selector::named("requestLocation");
    static const Selector didFail = Selector::named(LocationManager::kDidFailWithError);
    const Selector& didUpdate = didUpdateLocationsSelector();
    std::optional<Location> last = lastLocation();
    for (const Id& manager : managers_.allObjects()) {
        Id delegate = zentari::platform::runtime::msgSend<Id>(manager, delegateSelector);
        if (!zentari::platform::runtime::respondsToSelector(delegate, didUpdate))
            continue;
        if (last) {
            zentari::platform::MainQueue::queue()->async([manager, delegate, last, didUpdate] {
                zentari::platform::runtime::msgSend<void(Id, Locations)>(delegate, didUpdate, manager, Locations{*last});
            });
        } else if (zentari::platform::runtime::respondsToSelector(manager, requestLocation) &&
                   zentari::platform::runtime::respondsToSelector(delegate, didFail)) {
            zentari::platform::runtime::msgSend<void>(manager, requestLocation);
        }
    }
}

std::optional<ZTLocationMock> ZTLocationManagerInterceptor::locationMock() const
{
    std::lock_guard lock(mutex_);
    return locationMock_;
}

bool ZTLocationManagerInterceptor::mockingEnabled() const
{
    std::lock_guard lock(mutex_);
    return locationMock_.has_value();
}

std::optional<std::string> ZTLocationManagerInterceptor::mockID() const
{
    std::lock_guard lock(mutex_);
    return locationMock_ ? locationMock_->mockID() : std::nullopt;
}

std::optional<Location> ZTLocationManagerInterceptor::lastLocation() const
{
    std::lock_guard lock(mutex_);
    return lastLocation_;
}

void ZTLocationManagerInterceptor::setLocationUpdateCallback(LocationUpdateCallback callback)
{
    std::lock_guard lock(mutex_);
    locationUpdateCallback_ = std::move(callback);
}
