#include "Monitors/UserDefaults/ZTDefaultsValueMapping.h"

#include "Monitors/UserDefaults/ZTDefaultsValueTransformer.h"

platform::Value ZTDefaultsValueMapping::wrapped(const platform::Value& value)
{
    if (value.isNil())
        return platform::Value::null();
    return ZTDefaultsValueTransformer().wrappedValue(value);
}

platform::Value ZTDefaultsValueMapping::unwrapped(const std::string&, const platform::Value& value)
{
    return ZTDefaultsValueTransformer().unwrappedValue(value);
}
