#pragma once

#include "Core/ObjectMapping/ZTModel.h"
#include "platform/values/Value.h"

// The answer of "user-defaults.get-value" and "user-defaults.set-value": {"key", "value": the
// wrapped value, or nil when there is none}.
class ZTDefaultsValue final : public ZTModel<ZTDefaultsValue, "ZTDefaultsValue"> {
public:
    ZTDefaultsValue() = default;
    // Kept plain; the mapping wraps the value on the way out.
    ZTDefaultsValue(zentari::platform::Value key, zentari::platform::Value value) : key(std::move(key)), value(std::move(value)) {}

    static ZTEKObjectMapping objectMapping();

    zentari::platform::Value key;
    zentari::platform::Value value;
};
