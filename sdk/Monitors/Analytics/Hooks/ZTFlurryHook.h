#pragma once

#include "Monitors/Analytics/Hooks/ZTAnalyticsLibraryHook.h"
#include "platform/standins/runtime/Object.h"

// Flurry. The class methods of "Flurry" it replaces, as the library declares them in the runtime:
//   +startSession:withOptions:withSessionBuilder:  void(Value apiKey, Value options, Value builder)
//   +startSession:withOptions:                     void(Value apiKey, Value options)
//   +startSession:withSessionBuilder:              void(Value apiKey, Value builder)
//        -> a started event, when the class answers "getFlurryAgentVersion"
//   +logEvent:withParameters:timed:  long(Value name, Value parameters, bool timed) -> "timedStart"/"regular"
//   +endTimedEvent:withParameters:   void(Value name, Value parameters)  -> "timedEnd"
class ZTFlurryHook final : public ZTAnalyticsLibraryHook {
public:
    ZTFlurryHook();

    void installStartHooks();
    void installLogEventHook();
    void installEndTimedEventHook();
    // With the options given to the start method (absent for the one without options).
    void sendStartEvent(zentari::platform::runtime::Object* receiver, const zentari::platform::Value& options);

protected:
    void installHooks() override;
};
