#include "Monitors/CoreLocation/ZTLocationStatusObserver.h"

#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/MessageSend.h"
#include "platform/runtime/Runtime.h"

using platform::runtime::Class;
using platform::runtime::Id;
using platform::runtime::Object;

Class* ZTLocationStatusObserver::observerClass()
{
    static Class* const cls =
        platform::runtime::ClassBuilder(kClassName, platform::runtime::rootClass())
            .instancesOf<ZTLocationStatusObserver>()
            .adopt(platform::LocationManager::delegateProtocol())
            .instanceMethod(platform::LocationManager::kDidChangeAuthorizationStatus,
                            [](Object* self, const Id&, int32_t status) {
                                if (auto* observer = dynamic_cast<ZTLocationStatusObserver*>(self))
                                    observer->locationManagerDidChangeAuthorizationStatus(status);
                            })
            .registerClass();
    return cls;
}

std::shared_ptr<ZTLocationStatusObserver> ZTLocationStatusObserver::initWithLocationManager(
    std::shared_ptr<platform::LocationManager> manager)
{
    auto observer = std::dynamic_pointer_cast<ZTLocationStatusObserver>(observerClass()->createInstance());
    if (!observer)
        return nullptr;
    observer->manager_ = std::move(manager);
    if (observer->manager_)
        observer->manager_->setDelegate(observer);
    observer->currentStatus_ = platform::LocationManager::authorizationStatus();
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
