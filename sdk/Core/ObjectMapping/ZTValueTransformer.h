#pragma once

#include <string>

#include "platform/values/Value.h"

// Converts property values to wire values and, where it allows, back.
class ZTValueTransformer {
public:
    virtual ~ZTValueTransformer() = default;

    virtual bool canTransformValue(const zentari::platform::Value& value) const = 0;
    virtual zentari::platform::Value transformedValue(const zentari::platform::Value& value) const = 0;
    virtual zentari::platform::Value reverseTransformedValue(const zentari::platform::Value& value) const = 0;
    // The type name of what transformedValue gives ("NSString", "NSObject" for anything).
    virtual std::string transformedValueClass() const = 0;
    virtual bool allowsReverseTransformation() const = 0;
};
