#pragma once

#include <atomic>

#include "Monitors/Analytics/Hooks/ZTAnalyticsLibraryHook.h"
#include "platform/runtime/Object.h"

// Mixpanel. The methods it replaces, as the library declares them in the runtime:
//   Mixpanel -initWithToken:launchOptions:flushInterval:trackCrashes:automaticPushTracking:
//            optOutTrackingByDefault:  Id(Value token, Value launchOptions, unsigned long flushInterval,
//                                         bool, bool, bool)  -> credentials, then a started event
//   ZTRMixpanelQueue -addObject:     void(Value event)  -> "regular", named by the event's "event"
//   Mixpanel -track:properties:      void(Value name, Value properties)  -> "regular"
// The first instance's "eventsQueue" (a mutable array) is moved into the run-time class
// "ZTRMixpanelQueue", whose "addObject:" records each event the library queues. A later instance,
// or one without such a queue, makes the hook record "track:properties:" of every instance
// instead; the queue then records no more, so no event is recorded twice.
class ZTMixpanelHook final : public ZTAnalyticsLibraryHook {
public:
    static constexpr const char* kQueueClassName = "ZTRMixpanelQueue";

    ZTMixpanelHook();

    void installInitHook();
    void installEventsQueueHook(platform::runtime::Object* queue);
    void installEventHook();

protected:
    void installHooks() override;

private:
    void initialising(const platform::Value& token, const platform::Value& launchOptions, unsigned long flushInterval,
                      bool trackCrashes, bool automaticPushTracking, bool optOutTrackingByDefault);
    void initialised(platform::runtime::Object* instance);
    void queued(const platform::Value& event) const;
    platform::runtime::Class* makeQueueClass(platform::runtime::Class* source);

    std::atomic<bool> recordsTrackCalls_{false};
};
