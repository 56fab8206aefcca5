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
    static bool isSafeValue(const zentari::platform::Value& value);

    bool canTransformValue(const zentari::platform::Value& value) const override;
    zentari::platform::Value transformedValue(const zentari::platform::Value& value) const override { return safeValue(value); }
    // The safe form; a value that is safe all through is given back as it is, without a copy.
    zentari::platform::Value safeValue(zentari::platform::Value value) const;
    // Not supported: logs the misuse and gives an absent value.
    zentari::platform::Value reverseTransformedValue(const zentari::platform::Value& value) const override;
    std::string transformedValueClass() const override { return "NSObject"; }
    bool allowsReverseTransformation() const override { return false; }

private:
    static bool isSafeThroughout(const zentari::platform::Value& value);
    zentari::platform::Value safeMap(const zentari::platform::Map& map) const;
    zentari::platform::Value safeArray(const zentari::platform::Array& array) const;

    std::vector<std::shared_ptr<const ZTValueTransformer>> transformers_;
};
