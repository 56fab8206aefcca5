#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Core/ObjectMapping/ZTValueTransformer.h"

// Turns any property value into one the MessagePack writer can write: nil becomes Null, dates
// their text in kZTDefaultDateFormat, URLs their absolute text, maps and arrays are rebuilt from
// safe keys and elements, and anything else becomes "Unsafe <type> instance".
class ZTMessagePackSafeValueTransfromer : public ZTValueTransformer {
public:
    ZTMessagePackSafeValueTransfromer();

    // A date transformer in the default format, then a URL transformer: the first that can
    // transform a value decides.
    const std::vector<std::shared_ptr<const ZTValueTransformer>>& transformers() const { return transformers_; }

    // Strings, numbers (booleans included), data and Null.
    static bool isSafeValue(const platform::Value& value);

    bool canTransformValue(const platform::Value& value) const override;
    platform::Value transformedValue(const platform::Value& value) const override { return safeValue(value); }
    // The safe form; a value that is safe all through is given back as it is, without a copy.
    platform::Value safeValue(platform::Value value) const;
    // Not supported: logs the misuse and gives an absent value.
    platform::Value reverseTransformedValue(const platform::Value& value) const override;
    std::string transformedValueClass() const override { return "NSObject"; }
    bool allowsReverseTransformation() const override { return false; }

private:
    static bool isSafeThroughout(const platform::Value& value);
    platform::Value safeMap(const platform::Map& map) const;
    platform::Value safeArray(const platform::Array& array) const;

    std::vector<std::shared_ptr<const ZTValueTransformer>> transformers_;
};
