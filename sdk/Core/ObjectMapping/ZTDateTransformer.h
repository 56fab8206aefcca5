#pragma once

#include <string>

#include "Core/ObjectMapping/ZTValueTransformer.h"
#include "platform/text/DateFormatter.h"

// The format of every date the serializers write.
inline constexpr const char* kZTDefaultDateFormat = "yyyy-MM-dd HH:mm:ss.SSSS ZZZ";
// The format of date arguments of developer commands.
inline constexpr const char* kZTCommandsDateFormat = "yyyy-MM-dd'T'HH:mm:ss.SSSZ";

// Dates to text and back in one fixed format, in the POSIX locale and at GMT, so they read the
// same whatever the host's locale and time zone ("2026-12-17 10:24:23.1230 +0000").
class ZTDateTransformer : public ZTValueTransformer {
public:
    explicit ZTDateTransformer(std::string format = kZTDefaultDateFormat);

    const std::string& format() const { return format_; }

    bool canTransformValue(const zentari::platform::Value& value) const override { return value.isDate(); }
    // Date -> text; absent for anything else.
    zentari::platform::Value transformedValue(const zentari::platform::Value& value) const override;
    // Text -> date; absent for anything else and for text that does not parse.
    zentari::platform::Value reverseTransformedValue(const zentari::platform::Value& value) const override;
    std::string transformedValueClass() const override { return "NSString"; }
    bool allowsReverseTransformation() const override { return true; }

private:
    std::string format_;
    zentari::platform::DateFormatter formatter_;
};
