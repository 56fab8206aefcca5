#pragma once

#include "Core/ObjectMapping/ZTValueTransformer.h"

// URLs to their absolute text and back.
class ZTURLTransformer : public ZTValueTransformer {
public:
    bool canTransformValue(const zentari::platform::Value& value) const override { return value.isUrl(); }
    // URL -> its absolute text; absent for anything else.
    zentari::platform::Value transformedValue(const zentari::platform::Value& value) const override;
    // Non-empty text -> the URL it names (absent when it names none); absent for anything else.
    zentari::platform::Value reverseTransformedValue(const zentari::platform::Value& value) const override;
    std::string transformedValueClass() const override { return "NSString"; }
    bool allowsReverseTransformation() const override { return true; }
};
