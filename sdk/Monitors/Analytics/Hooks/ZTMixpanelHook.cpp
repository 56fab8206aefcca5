#include "Monitors/Analytics/Hooks/ZTMixpanelHook.h"

#include "Monitors/Analytics/Hooks/ZTGetterAnswer.h"
#include "Monitors/Analytics/Hooks/ZTSwizzleMethod.h"
#include "platform/standins/runtime/ClassBuilder.h"
#include "platform/standins/runtime/KeyValueCoding.h"
#include "platform/standins/runtime/MessageSend.h"
#include "platform/standins/runtime/Runtime.h"

using zentari::platform::Map;
using zentari::platform::Value;
using namespace zentari::platform::runtime;

namespace {

const char* const kQueuePrimitives[] = {"count", "objectAtIndex:", "insertObject:atIndex:", "removeObjectAtIndex:",
                                        "removeObjectsInRange:"};

}  // namespace

ZTMixpanelHook::ZTMixpanelHook() : ZTAnalyticsLibraryHook(ZTAnalyticSystemInfo::mixpanelInfo(), {"Mixpanel"}) {}

void ZTMixpanelHook::installHooks()
{
    installInitHook();
}

void ZTMixpanelHook::installInitHook()
{
    auto weak = weakHook<ZTMixpanelHook>();
    Selector selector =
        Selector::named("initWithToken:launchOptions:flushInterval:trackCrashes:automaticPushTracking:optOutTrackingByDefault:");
    ztr_swizzle_method(selector, info()->principalClass(), [weak](Imp previous) {
        return makeImp([weak, previous](Object* self, const Value& token, const Value& launchOptions, unsigned long flushInterval,
                                        bool trackCrashes, bool automaticPushTracking, bool optOutTrackingByDefault) -> Id {
            auto hook = weak.lock();
            if (hook)
                safely([&] {
                    hook->initialising(token, launchOptions, flushInterval, trackCrashes, automaticPushTracking,
                                       optOutTrackingByDefault);
                });
            Id instance = previous->call<Id>(self, token, launchOptions, flushInterval, trackCrashes, automaticPushTracking,
                                             optOutTrackingByDefault);
            if (hook)
                safely([&] { hook->initialised(instance.get()); });
            return instance;
        });
    });
}

void ZTMixpanelHook::initialising(const Value& token, const Value& launchOptions, unsigned long flushInterval, bool trackCrashes,
                                  bool automaticPushTracking, bool optOutTrackingByDefault)
{
    info()->setCredentials(Map{{"token", token.isNil() ? Value("") : token},
                               {"options", launchOptions.isNil() ? Value(Map{}) : launchOptions},
                               {"flushInterval", Value(flushInterval)},
                               {"trackCrashes", Value(trackCrashes)},
                               {"automaticPushTracking", Value(automaticPushTracking)},
                               {"optOutTrackingByDefault", Value(optOutTrackingByDefault)}});
}

void ZTMixpanelHook::initialised(Object* instance)
{
    if (instance && respondsToSelector(instance, Selector::named("libVersion"))) {
        Value version = answerToGetter(instance, "libVersion");
        info()->setAnalyticVersion(version.string() ? std::optional<std::string>(*version.string()) : std::nullopt);
    }
    recordStartedEvent();
    Id queue = objectFromValue(valueForKey(instance, "eventsQueue"));
    Class* arrayClass = lookUpClass("NSMutableArray");
    if (queue && arrayClass && queue->isKindOfClass(arrayClass) && installEventsQueueHook(queue.get()))
        return;
    if (instance)
        installEventHook();
}

// Every instance's queue is moved into the one queue class, so that each keeps being recorded
// however many instances the host makes. The class runs the primitives of the first queue's class,
// so only a queue of that same class can be moved into it.
bool ZTMixpanelHook::installEventsQueueHook(Object* queue)
{
    std::lock_guard lock(queueMutex_);
    Class* current = queue->getClass();
    Class* queueClass = queueClass_.load(std::memory_order_relaxed);
    if (queueClass && current == queueClass)
        return true;
    if (!queueClass) {
        queueClass = makeQueueClass(current);
        if (!queueClass)
            return false;
        replaceQueueAddObject(queueClass);
        queueSourceClass_ = current;
        queueClass_.store(queueClass, std::memory_order_release);
    }
    if (current != queueSourceClass_)
        return false;
    queue->setClass(queueClass);
    return true;
}

void ZTMixpanelHook::replaceQueueAddObject(Class* queueClass)
{
    auto weak = weakHook<ZTMixpanelHook>();
    ztr_swizzle_method(Selector::named("addObject:"), queueClass, [weak](Imp previous) {
        return makeImp([weak, previous](Object* self, const Value& event) {
            if (auto hook = weak.lock())
                safely([&] { hook->queued(event); });
            previous->call<void>(self, event);
        });
    });
}

// A subclass of NSMutableArray running the queue's own primitives; nullptr when the class exists
// already or the queue's class lacks a primitive.
Class* ZTMixpanelHook::makeQueueClass(Class* source)
{
    ClassBuilder builder(kQueueClassName, lookUpClass("NSMutableArray"));
    if (!builder.isValid())
        return nullptr;
    for (const char* name : kQueuePrimitives) {
        Method* primitive = source->instanceMethod(Selector::named(name));
        if (!primitive)
            return nullptr;
        builder.instanceMethod(primitive->selector(), primitive->implementation(), primitive->typeEncoding());
    }
    return builder.registerClass();
}

void ZTMixpanelHook::queued(const Value& event) const
{
    if (const Map* fields = event.map())
        recordEvent(fields->get("event"), "regular", event);
}

bool ZTMixpanelHook::queueIsRecorded(Object* instance) const
{
    // The getter is the library's code: no lock is held while it runs.
    Class* queueClass = queueClass_.load(std::memory_order_acquire);
    if (!queueClass)
        return false;
    Id queue = objectFromValue(valueForKey(instance, "eventsQueue"));
    return queue && queue->getClass() == queueClass;
}

// For instances whose queue could not be moved into the queue class; an instance whose queue
// records its events is left to the queue, so that no event is recorded twice.
void ZTMixpanelHook::installEventHook()
{
    auto weak = weakHook<ZTMixpanelHook>();
    ztr_swizzle_method(Selector::named("track:properties:"), info()->principalClass(), [weak](Imp previous) {
        return makeImp([weak, previous](Object* self, const Value& name, const Value& properties) {
            if (auto hook = weak.lock())
                safely([&] {
                    if (!hook->queueIsRecorded(self))
                        hook->recordEvent(name, "regular", properties);
                });
            previous->call<void>(self, name, properties);
        });
    });
}
