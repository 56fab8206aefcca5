#include "Monitors/CoreLocation/ZTLocationStatusObserver.h"

#include "platform/standins/runtime/ClassBuilder.h"
#include "platform/standins/runtime/MessageSend.h"
#include "platform/standins/runtime/Runtime.h"

using zentari::platform::runtime::Class;
using zentari::platform::runtime::Id;
using zentari::platform::runtime::Object;

Class* ZTLocationStatusObserver::observerClass()
{
    static Class* const cls =
        zentari::platform::runtime::ClassBuilder(kClassName, zentari::platform::runtime::rootClass())
            .instancesOf<ZTLocationStatusObserver>()
            .adopt(zentari::platform::LocationManager::delegateProtocol())
            .instanceMethod(zentari::platform::LocationManager::kDidChangeAuthorizationStatus,
                            [](Object* self, const Id&, int32_t status) {
                                if (auto* observer = dynamic_cast<ZTLocationStatusObserver*>(self))
                                    observer->locationManagerDidChangeAuthorizationStatus(status);
                            })
            .registerClass();
    return cls;
}

std::shared_ptr<ZTLocationStatusObserver> ZTLocationStatusObserver::initWithLocationManager(
    std::shared_ptr<zentari::platform::LocationManager> manager)
{
    auto observer = std::dynamic_pointer_cast<ZTLocationStatusObserver>(observerClass()->createInstance());
    if (!observer)
        return nullptr;
    observer->manager_ = std::move(manager);
    if (observer->manager_)
        observer->manager_->setDelegate(observer);
    observer->currentStatus_ = zentari::platform::LocationManager::authorizationStatus();
    return observer;
}

void ZTLocationStatusObserver::setCallback(Callback callback)
{
    std::lock_guard lock(mutex_);
    callback_ = std::move(callback);
}

void ZTLocationStatusObserver::locationManagerDidChangeAuthorizationStatus(int32_t status)
{
    if (currentStatus_.exchange(status) == status)
        return;
    Callback callback;
    {
        std::lock_guard lock(mutex_);
        callback = callback_;
    }
    if (callback)
        callback(status);
}
