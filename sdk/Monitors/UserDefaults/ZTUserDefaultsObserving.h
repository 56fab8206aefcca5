#pragma once

#include "platform/standins/runtime/Object.h"
#include "platform/values/Value.h"

// The hooks on the class "NSUserDefaults": replacements named "ztr_" plus the selector they
// replace, for the nine writers, each of which first calls through and then reports an accepted
// write to the shared observer, on the writing thread.
class ZTUserDefaultsObserving {
public:
    // Installs the hooks once per process when injection is allowed; run at library load.
    static void load();

    static void trackChange(zentari::platform::runtime::Object* self, const zentari::platform::Value& value, const zentari::platform::Value& key);
    static void trackRemovalForKey(zentari::platform::runtime::Object* self, const zentari::platform::Value& key);
    static void trackSync(zentari::platform::runtime::Object* self, bool success);

private:
    static void installHooks();
    static void addReplacements();
};
