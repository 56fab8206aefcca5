#include "Monitors/Performance/Providers/ZTUsageNumber.h"

#include <cstdint>

zentari::platform::Value ZTUsageNumber::orZero(const zentari::platform::Value& value)
{
    if (value.isNil())
        return zentari::platform::Value(int64_t(0));
    return value;
}

ZTEKPropertyMapping::ValueBlock ZTUsageNumber::valueBlock()
{
    return [](const std::string&, const zentari::platform::Value& value) { return orZero(value); };
}

ZTEKPropertyMapping::ReverseBlock ZTUsageNumber::reverseBlock()
{
    return [](const zentari::platform::Value& value) { return orZero(value); };
}
