#pragma once

#include <atomic>
#include <mutex>

#include "Monitors/Analytics/Hooks/ZTAnalyticsLibraryHook.h"
#include "platform/standins/runtime/Object.h"

// Mixpanel. The methods it replaces, as the library declares them in the runtime:
//   Mixpanel -initWithToken:launchOptions:flushInterval:trackCrashes:automaticPushTracking:
//            optOutTrackingByDefault:  Id(Value token, Value launchOptions, unsigned long flushInterval,
//                                         bool, bool, bool)  -> credentials, then a started event
//   ZTRMixpanelQueue -addObject:     void(Value event)  -> "regular", named by the event's "event"
//   Mixpanel -track:properties:      void(Value name, Value properties)  -> "regular"
// Each instance's "eventsQueue" (a mutable array) is moved into the run-time class
// "ZTRMixpanelQueue", whose "addObject:" records each event the library queues. An instance without
// such a queue, or with a queue of another class, makes the hook record "track:properties:" instead,
// for the instances whose queue does not record.
class ZTMixpanelHook final : public ZTAnalyticsLibraryHook {
public:
    static constexpr const char* kQueueClassName = "ZTRMixpanelQueue";

    ZTMixpanelHook();

    void installInitHook();
    // False when the queue cannot be moved into the queue class.
    bool installEventsQueueHook(zentari::platform::runtime::Object* queue);
    void installEventHook();

protected:
    void installHooks() override;

private:
    void initialising(const zentari::platform::Value& token, const zentari::platform::Value& launchOptions, unsigned long flushInterval,
                      bool trackCrashes, bool automaticPushTracking, bool optOutTrackingByDefault);
    void initialised(zentari::platform::runtime::Object* instance);
    void queued(const zentari::platform::Value& event) const;
    bool queueIsRecorded(zentari::platform::runtime::Object* instance) const;
    void replaceQueueAddObject(zentari::platform::runtime::Class* queueClass);
    zentari::platform::runtime::Class* makeQueueClass(zentari::platform::runtime::Class* source);

    std::mutex queueMutex_;
    std::atomic<zentari::platform::runtime::Class*> queueClass_{nullptr};
    zentari::platform::runtime::Class* queueSourceClass_ = nullptr;
};
