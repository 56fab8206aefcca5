#include "Monitors/NotificationCenter/ZTNotificationCenterObserving.h"

#include <atomic>
#include <functional>
#include <mutex>

#include "Core/Environment/ZTEnvironment.h"
#include "Core/Utilities/ZTCallStack.h"
#include "Core/Utilities/ZTPendingWorkLimit.h"
#include "Core/Utilities/ZTSwizzleSelector.h"
#include "Monitors/NotificationCenter/ZTNotificationsFilter.h"
#include "Monitors/NotificationCenter/ZTNotificationsObserver.h"
#include "platform/standins/notifications/NotificationCenter.h"
#include "platform/standins/runtime/DispatchFrames.h"
#include "platform/standins/runtime/MessageSend.h"
#include "platform/system/CallStackSymbols.h"

using zentari::platform::NotificationCenter;
using zentari::platform::runtime::Class;
using zentari::platform::runtime::Id;
using zentari::platform::runtime::Imp;
using zentari::platform::runtime::Object;
using zentari::platform::runtime::Selector;
using Name = NotificationCenter::Name;

namespace {

// Set once, before the first hook is in place, and never cleared: hooks read it without a lock.
std::atomic<const std::shared_ptr<zentari::platform::DispatchQueue>*>& queueSlot()
{
    static std::atomic<const std::shared_ptr<zentari::platform::DispatchQueue>*> slot{nullptr};
    return slot;
}

ZTPendingWorkLimit& pendingLimit()
{
    // Never destroyed: hooks may report during the host's exit.
    static auto* limit = new ZTPendingWorkLimit(ZTNotificationCenterObserving::kMaximumPendingEvents, "NOTIFICATIONS-MONITOR");
    return *limit;
}

// Queues one event's making on the processing queue, within the pending limit.
void makeOnProcessingQueue(std::function<void()> make)
{
    auto queue = ZTNotificationCenterObserving::processingQueue();
    if (!queue || !pendingLimit().tryEnter())
        return;
    queue->async([make = std::move(make)] {
        make();
        pendingLimit().leave();
    });
}


Selector replacementSelector(Selector hooked)
{
    return Selector::named("ztr_" + hooked.name());
}

// Puts the replacement under "ztr_" + the selector and exchanges the two, so the replacement
// reaches the previous implementation through its own "ztr_" selector.
void exchangeNotificationCenterMethod(Class* cls, Selector hooked, Imp replacement)
{
    if (cls->addMethod(replacementSelector(hooked), replacement))
        ztr_swizzle_selector(hooked, cls);
}

std::optional<std::string> classNameOf(const Id& object)
{
    if (!object)
        return std::nullopt;
    return object->getClass()->name();
}

std::optional<std::string> selectorName(Selector selector)
{
    if (!selector)
        return std::nullopt;
    return selector.name();
}

void reportSubscription(Object* center, const Name& name, const Id& observer, Selector selector, const Id& object)
{
    if (ZTNotificationCenterObserving::shouldSkip(name))
        return;
    std::weak_ptr<Object> weakCenter = center->retain();
    makeOnProcessingQueue([weakCenter, name, subscriber = classNameOf(observer), selectorText = selectorName(selector),
                           sender = classNameOf(object)] {
        auto event = std::make_shared<ZTNotificationSubscription>(name, subscriber, selectorText, sender);
        ZTNotificationsObserver::defaultObserver()->trackSubscription(event, weakCenter.lock());
    });
}

void reportRemoval(Object* center, const Name& name, const Id& observer, const Id& object)
{
    if (ZTNotificationCenterObserving::shouldSkip(name))
        return;
    auto event = std::make_shared<ZTNotificationRemoval>(name, classNameOf(observer), classNameOf(object));
    ZTNotificationsObserver::defaultObserver()->trackRemoval(event, center->retain());
}

Imp addObserverReplacement()
{
    return zentari::platform::runtime::makeImp([](Object* self, const Id& observer, const Selector& selector, const Name& name, const Id& object) {
        static const Selector through = Selector::named("ztr_addObserver:selector:name:object:");
        zentari::platform::runtime::msgSend<void(Id, Selector, Name, Id)>(self, through, observer, selector, name, object);
        reportSubscription(self, name, observer, selector, object);
    });
}

Imp addObserverForNameReplacement()
{
    return zentari::platform::runtime::makeImp([](Object* self, const Name& name, const Id& object,
                                         const NotificationCenter::QueuePointer& queue,
                                         const NotificationCenter::ObserverBlock& block) -> Id {
        static const Selector through = Selector::named("ztr_addObserverForName:object:queue:usingBlock:");
        Id token = zentari::platform::runtime::msgSend<Id(Name, Id, NotificationCenter::QueuePointer, NotificationCenter::ObserverBlock)>(
            self, through, name, object, queue, block);
        reportSubscription(self, name, nullptr, Selector(), object);
        return token;
    });
}

Imp removeObserverReplacement()
{
    return zentari::platform::runtime::makeImp([](Object* self, const Id& observer) {
        static const Selector through = Selector::named("ztr_removeObserver:");
        zentari::platform::runtime::msgSend<void(Id)>(self, through, observer);
        reportRemoval(self, std::nullopt, observer, nullptr);
    });
}

Imp removeObserverForNameReplacement()
{
    return zentari::platform::runtime::makeImp([](Object* self, const Id& observer, const Name& name, const Id& object) {
        static const Selector through = Selector::named("ztr_removeObserver:name:object:");
        zentari::platform::runtime::msgSend<void(Id, Name, Id)>(self, through, observer, name, object);
        reportRemoval(self, name, observer, object);
    });
}

// The stack is taken right here, so its first frame is the replacement's own.
Imp postNotificationReplacement()
{
    return zentari::platform::runtime::makeImp([](Object* self, const Id& notification) {
        static const Selector through = Selector::named("ztr_postNotification:");
        zentari::platform::runtime::msgSend<void(Id)>(self, through, notification);
        auto* posted = dynamic_cast<zentari::platform::Notification*>(notification.get());
        if (!posted || ZTNotificationCenterObserving::shouldSkip(posted->name()))
            return;
        ZTNotificationCenterObserving::postNotificationWithName(self->retain(), posted->name(), posted->object(),
                                                                posted->userInfo(), zentari::platform::CallStackSymbols::returnAddresses());
    });
}

Imp postNotificationNameReplacement()
{
    return zentari::platform::runtime::makeImp(
        [](Object* self, const std::string& name, const Id& object, const std::optional<zentari::platform::Map>& userInfo) {
            static const Selector through = Selector::named("ztr_postNotificationName:object:userInfo:");
            zentari::platform::runtime::msgSend<void(std::string, Id, std::optional<zentari::platform::Map>)>(self, through, name, object, userInfo);
            if (ZTNotificationCenterObserving::shouldSkip(name))
                return;
            ZTNotificationCenterObserving::postNotificationWithName(self->retain(), name, object, userInfo,
                                                                    zentari::platform::CallStackSymbols::returnAddresses());
        });
}

void installHooksNow()
{
    queueSlot().store(new std::shared_ptr<zentari::platform::DispatchQueue>(zentari::platform::DispatchQueue::serial(
                          ZTNotificationCenterObserving::kProcessingQueueLabel,
                          {.qos = zentari::platform::DispatchQualityOfService::Background, .relativePriority = -15, .clock = nullptr})),
                      std::memory_order_release);
    Class* center = NotificationCenter::centerClass();
    exchangeNotificationCenterMethod(center, Selector::named("addObserver:selector:name:object:"), addObserverReplacement());
    exchangeNotificationCenterMethod(center, Selector::named("addObserverForName:object:queue:usingBlock:"),
                                     addObserverForNameReplacement());
    exchangeNotificationCenterMethod(center, Selector::named("removeObserver:"), removeObserverReplacement());
    exchangeNotificationCenterMethod(center, Selector::named("removeObserver:name:object:"), removeObserverForNameReplacement());
    exchangeNotificationCenterMethod(center, Selector::named("postNotification:"), postNotificationReplacement());
    exchangeNotificationCenterMethod(center, Selector::named("postNotificationName:object:userInfo:"),
                                     postNotificationNameReplacement());
}

std::once_flag& installOnce()
{
    static std::once_flag once;
    return once;
}

}  // namespace

void ZTNotificationCenterObserving::installHooks()
{
    if (!ZTEnvironment::injectionAllowed())
        return;
    std::call_once(installOnce(), installHooksNow);
}

std::shared_ptr<zentari::platform::DispatchQueue> ZTNotificationCenterObserving::processingQueue()
{
    const auto* queue = queueSlot().load(std::memory_order_acquire);
    return queue ? *queue : nullptr;
}

void ZTNotificationCenterObserving::postNotificationWithName(const Id& center, const std::string& name, const Id& object,
                                                            const std::optional<zentari::platform::Map>& userInfo,
                                                            std::vector<uintptr_t> callStack)
{
    std::string objectClass = object ? object->className() : "nil";
    std::weak_ptr<Object> weakCenter = center;
    makeOnProcessingQueue([weakCenter, name, objectClass = std::move(objectClass), userInfo, callStack = std::move(callStack)] {
        std::vector<std::string> lines =
            zentari::platform::CallStackSymbols::lines(zentari::platform::runtime::DispatchFrames::withoutDispatch(callStack));
        if (!lines.empty())
            lines.erase(lines.begin());
        ZTCallStack stack(lines);
        auto event = std::make_shared<ZTNotificationPost>(name, stack.callerClass(), objectClass, userInfo, stack.frames());
        ZTNotificationsObserver::defaultObserver()->trackPost(event, weakCenter.lock());
    });
}

bool ZTNotificationCenterObserving::shouldSkip(const std::optional<std::string>& name)
{
    return !ZTNotificationsObserver::defaultObserver()->hasConsumer() || ZTNotificationsFilter::isBlocked(name);
}

size_t ZTNotificationCenterObserving::pendingEvents()
{
    return pendingLimit().pending();
}

void ZTNotificationCenterObserving::setMaximumPendingEventsForTesting(size_t limit)
{
    pendingLimit().setLimit(limit);
}
