#include "Monitors/Analytics/Hooks/ZTMixpanelHook.h"

#include "Monitors/Analytics/Hooks/ZTGetterAnswer.h"
#include "Monitors/Analytics/Hooks/ZTSwizzleMethod.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/KeyValueCoding.h"
#include "platform/runtime/MessageSend.h"
#include "platform/runtime/Runtime.h"

using platform::Map;
using platform::Value;
using namespace platform::runtime;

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
    if (queue && arrayClass && queue->isKindOfClass(arrayClass))
        installEventsQueueHook(queue.get());
    else if (instance)
        installEventHook();
}

void ZTMixpanelHook::installEventsQueueHook(Object* queue)
{
    Class* queueClass = makeQueueClass(queue->getClass());
    if (!queueClass) {
        installEventHook();
        return;
    }
    auto weak = weakHook<ZTMixpanelHook>();
    ztr_swizzle_method(Selector::named("addObject:"), queueClass, [weak](Imp previous) {
        return makeImp([weak, previous](Object* self, const Value& event) {
            if (auto hook = weak.lock())
                safely([&] { hook->queued(event); });
            previous->call<void>(self, event);
        });
    });
    queue->setClass(queueClass);
}

// A subclass of NSMutableArray running the queue's own primitives; nullptr when the class exists
// already (a later instance) or the queue's class lacks a primitive.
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
    if (recordsTrackCalls_.load(std::memory_order_acquire))
        return;
    if (const Map* fields = event.map())
        recordEvent(fields->get("event"), "regular", event);
}

void ZTMixpanelHook::installEventHook()
{
    auto weak = weakHook<ZTMixpanelHook>();
    bool installed = ztr_swizzle_method(Selector::named("track:properties:"), info()->principalClass(), [weak](Imp previous) {
        return makeImp([weak, previous](Object* self, const Value& name, const Value& properties) {
            if (auto hook = weak.lock())
                safely([&] { hook->recordEvent(name, "regular", properties); });
            previous->call<void>(self, name, properties);
        });
    });
    if (installed)
        recordsTrackCalls_.store(true, std::memory_order_release);
}
