#include "platform/standins/notifications/NotificationCenter.h"

#include <algorithm>

#include "platform/dispatch/DispatchQueue.h"
#include "platform/standins/runtime/ClassBuilder.h"
#include "platform/standins/runtime/MessageSend.h"
#include "platform/standins/runtime/Runtime.h"

namespace zentari::platform {

using runtime::Id;
using runtime::Selector;

struct NotificationCenter::Registration {
    std::weak_ptr<runtime::Object> observer;
    const runtime::Object* observerIdentity = nullptr;
    // A block registration keeps its token alive.
    Id token;
    Selector selector;
    Name name;
    std::weak_ptr<runtime::Object> object;
    const runtime::Object* objectIdentity = nullptr;
    QueuePointer queue;
    ObserverBlock block;
};

struct NotificationCenter::Delivery {
    Id observer;
    Selector selector;
    QueuePointer queue;
    ObserverBlock block;
};

namespace {

const Selector& addObserverSelector()
{
    static const Selector s = Selector::named("addObserver:selector:name:object:");
    return s;
}
const Selector& addObserverForNameSelector()
{
    static const Selector s = Selector::named("addObserverForName:object:queue:usingBlock:");
    return s;
}
const Selector& removeObserverSelector()
{
    static const Selector s = Selector::named("removeObserver:");
    return s;
}
const Selector& removeObserverForNameSelector()
{
    static const Selector s = Selector::named("removeObserver:name:object:");
    return s;
}
const Selector& postNotificationSelector()
{
    static const Selector s = Selector::named("postNotification:");
    return s;
}
const Selector& postNotificationNameSelector()
{
    static const Selector s = Selector::named("postNotificationName:object:userInfo:");
    return s;
}

NotificationCenter* asCenter(runtime::Object* self)
{
    return dynamic_cast<NotificationCenter*>(self);
}

runtime::Class* observerTokenClass()
{
    static runtime::Class* cls =
        runtime::ClassBuilder(NotificationCenter::kObserverTokenClassName, runtime::rootClass()).registerClass();
    return cls;
}

}  // namespace

runtime::Class* registerCenterClass()
{
    using Name = NotificationCenter::Name;
    Notification::notificationClass();
    observerTokenClass();
    return runtime::ClassBuilder(NotificationCenter::kClassName, runtime::rootClass())
        .instancesOf<NotificationCenter>()
        .classMethod("defaultCenter", [](runtime::Object*) -> Id {
            // Never destroyed: hooks and hosts may post during the process's exit.
            static const auto* center = new std::shared_ptr<NotificationCenter>(NotificationCenter::make());
            return *center;
        })
        .instanceMethod(addObserverSelector().name(),
                        [](runtime::Object* self, const Id& observer, const Selector& selector, const Name& name, const Id& object) {
                            auto* center = asCenter(self);
                            if (!center || !observer || !selector)
                                return;
                            NotificationCenter::Registration registration;
                            registration.observer = observer;
                            registration.observerIdentity = observer.get();
                            registration.selector = selector;
                            registration.name = name;
                            registration.object = object;
                            registration.objectIdentity = object.get();
                            center->addRegistration(std::move(registration));
                        })
        .instanceMethod(addObserverForNameSelector().name(),
                        [](runtime::Object* self, const Name& name, const Id& object, const NotificationCenter::QueuePointer& queue,
                           const NotificationCenter::ObserverBlock& block) -> Id {
                            auto* center = asCenter(self);
                            if (!center || !block)
                                return nullptr;
                            Id token = observerTokenClass()->createInstance();
                            NotificationCenter::Registration registration;
                            registration.observer = token;
                            registration.observerIdentity = token.get();
                            registration.token = token;
                            registration.name = name;
                            registration.object = object;
                            registration.objectIdentity = object.get();
                            registration.queue = queue;
                            registration.block = block;
                            center->addRegistration(std::move(registration));
                            return token;
                        })
        .instanceMethod(removeObserverSelector().name(),
                        [](runtime::Object* self, const Id& observer) {
                            if (auto* center = asCenter(self))
                                center->removeRegistrations(observer, std::nullopt, nullptr);
                        })
        .instanceMethod(removeObserverForNameSelector().name(),
                        [](runtime::Object* self, const Id& observer, const Name& name, const Id& object) {
                            if (auto* center = asCenter(self))
                                center->removeRegistrations(observer, name, object);
                        })
        .instanceMethod(postNotificationSelector().name(),
                        [](runtime::Object* self, const Id& notification) {
                            auto* center = asCenter(self);
                            auto posted = std::dynamic_pointer_cast<Notification>(notification);
                            if (center && posted)
                                center->deliver(posted);
                        })
        .instanceMethod(postNotificationNameSelector().name(),
                        [](runtime::Object* self, const std::string& name, const Id& object, const std::optional<Map>& userInfo) {
                            if (auto* center = asCenter(self))
                                center->deliver(Notification::make(name, object, userInfo));
                        })
        .registerClass();
}

runtime::Class* NotificationCenter::centerClass()
{
    static runtime::Class* cls = registerCenterClass();
    return cls;
}

std::shared_ptr<NotificationCenter> NotificationCenter::defaultCenter()
{
    static const Selector selector = Selector::named("defaultCenter");
    return std::dynamic_pointer_cast<NotificationCenter>(runtime::msgSend<Id>(centerClass(), selector));
}

std::shared_ptr<NotificationCenter> NotificationCenter::make()
{
    return runtime::makeObject<NotificationCenter>(centerClass());
}

void NotificationCenter::addObserver(const Id& observer, Selector selector, const Name& name, const Id& object)
{
    runtime::msgSend<void(Id, Selector, Name, Id)>(this, addObserverSelector(), observer, selector, name, object);
}

Id NotificationCenter::addObserverForName(const Name& name, const Id& object, QueuePointer queue, ObserverBlock block)
{
    return runtime::msgSend<Id(Name, Id, QueuePointer, ObserverBlock)>(this, addObserverForNameSelector(), name, object,
                                                                      std::move(queue), std::move(block));
}

void NotificationCenter::removeObserver(const Id& observer)
{
    runtime::msgSend<void(Id)>(this, removeObserverSelector(), observer);
}

void NotificationCenter::removeObserver(const Id& observer, const Name& name, const Id& object)
{
    runtime::msgSend<void(Id, Name, Id)>(this, removeObserverForNameSelector(), observer, name, object);
}

void NotificationCenter::postNotification(const std::shared_ptr<Notification>& notification)
{
    runtime::msgSend<void(Id)>(this, postNotificationSelector(), Id(notification));
}

void NotificationCenter::postNotificationName(const std::string& name, const Id& object, const std::optional<Map>& userInfo)
{
    runtime::msgSend<void(std::string, Id, std::optional<Map>)>(this, postNotificationNameSelector(), name, object, userInfo);
}

void NotificationCenter::addRegistration(Registration registration)
{
    std::lock_guard lock(mutex_);
    registrations_.push_back(std::move(registration));
}

void NotificationCenter::removeRegistrations(const Id& observer, const Name& name, const Id& object)
{
    if (!observer)
        return;
    std::vector<Registration> removed;
    {
        std::lock_guard lock(mutex_);
        auto matches = [&](const Registration& r) {
            return r.observerIdentity == observer.get() && (!name || r.name == name) &&
                   (!object || r.objectIdentity == object.get());
        };
        auto first = std::stable_partition(registrations_.begin(), registrations_.end(),
                                           [&](const Registration& r) { return !matches(r); });
        removed.assign(std::make_move_iterator(first), std::make_move_iterator(registrations_.end()));
        registrations_.erase(first, registrations_.end());
    }
    // Tokens and blocks go here, outside the lock: their release may run host code.
}

std::vector<NotificationCenter::Delivery> NotificationCenter::deliveriesFor(const Notification& notification)
{
    std::vector<Delivery> deliveries;
    std::vector<Registration> expired;
    std::lock_guard lock(mutex_);
    for (auto it = registrations_.begin(); it != registrations_.end();) {
        Id observer = it->observer.lock();
        if (!observer) {
            expired.push_back(std::move(*it));
            it = registrations_.erase(it);
            continue;
        }
        bool nameMatches = !it->name || *it->name == notification.name();
        bool objectMatches = !it->objectIdentity || (it->objectIdentity == notification.object().get() && !it->object.expired());
        if (nameMatches && objectMatches)
            deliveries.push_back({observer, it->selector, it->queue, it->block});
        ++it;
    }
    return deliveries;
}

void NotificationCenter::deliver(const std::shared_ptr<Notification>& notification)
{
    for (const auto& delivery : deliveriesFor(*notification)) {
        if (!delivery.block) {
            runtime::msgSend<void(Id)>(delivery.observer, delivery.selector, Id(notification));
            continue;
        }
        if (delivery.queue)
            delivery.queue->sync([&] { delivery.block(notification); });
        else
            delivery.block(notification);
    }
}

}  // namespace zentari::platform
