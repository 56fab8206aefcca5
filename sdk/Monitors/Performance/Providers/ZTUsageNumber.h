#pragma once

#include "Core/ObjectMapping/ZTEKPropertyMapping.h"
#include "platform/values/Value.h"

// The conversion of the usage objects' numbers: a missing or null number travels, and is read
// back, as the integer 0, so every key of those objects is always a number.
class ZTUsageNumber {
public:
    static zentari::platform::Value orZero(const zentari::platform::Value& value);
    static ZTEKPropertyMapping::ValueBlock valueBlock();
    static ZTEKPropertyMapping::ReverseBlock reverseBlock();
};
