#include "Monitors/UserDefaults/ZTDefaultsValueMapping.h"

#include "Monitors/UserDefaults/ZTDefaultsValueTransformer.h"

zentari::platform::Value ZTDefaultsValueMapping::wrapped(const zentari::platform::Value& value)
{
    if (value.isNil())
        return zentari::platform::Value::null();
    return ZTDefaultsValueTransformer().wrappedValue(value);
}

zentari::platform::Value ZTDefaultsValueMapping::unwrapped(const std::string&, const zentari::platform::Value& value)
{
    return ZTDefaultsValueTransformer().unwrappedValue(value);
}
