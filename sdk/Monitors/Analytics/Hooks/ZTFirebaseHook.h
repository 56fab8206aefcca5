#pragma once

#include <string>

#include "Monitors/Analytics/Hooks/ZTAnalyticsLibraryHook.h"
#include "platform/standins/runtime/Object.h"
#include "platform/values/Map.h"

// Firebase. The methods it replaces, as the library declares them in the runtime (object
// arguments and results are Values, nil as absent):
//   FIRApp       -initInstanceWithName:options:  Id(Value name, Value options)  -> a started event
//   FIRAnalytics +logEventWithName:parameters:   void(Value name, Value parameters) -> "regular"
// Options are read through the getters of "FIROptions" (see serializedOptions).
class ZTFirebaseHook final : public ZTAnalyticsLibraryHook {
public:
    ZTFirebaseHook();

    void installInitHook();
    void installLogEventHook();

    // For a "FIROptions", its getters' non-nil values by getter name; for anything else {}.
    zentari::platform::Map serializedOptions(const zentari::platform::Value& options) const;
    zentari::platform::Map appendValue(const std::string& getter, zentari::platform::runtime::Object* options, const zentari::platform::Map& to) const;
    // The getter's value when options is a "FIROptions" that answers it, else absent.
    zentari::platform::Value getValue(const std::string& getter, zentari::platform::runtime::Object* options) const;

protected:
    void installHooks() override;

private:
    void appConfigured(const zentari::platform::Value& name, const zentari::platform::Value& options);
};
