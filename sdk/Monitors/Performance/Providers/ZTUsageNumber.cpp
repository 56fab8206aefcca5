#include "Monitors/Performance/Providers/ZTUsageNumber.h"

#include <cstdint>

platform::Value ZTUsageNumber::orZero(const platform::Value& value)
{
    if (value.isNil())
        return platform::Value(int64_t(0));
    return value;
}

ZTEKPropertyMapping::ValueBlock ZTUsageNumber::valueBlock()
{
    return [](const std::string&, const platform::Value& value) { return orZero(value); };
}

ZTEKPropertyMapping::ReverseBlock ZTUsageNumber::reverseBlock()
{
    return [](const platform::Value& value) { return orZero(value); };
}
