#pragma once

#include <optional>

#include "platform/values/Error.h"
#include "platform/values/Map.h"
#include "platform/values/Value.h"

// Makes the extra data of a log entry readable in a report: every error in it, however deeply
// nested in dictionaries and arrays, becomes its description text. The SDK's log carries an error
// as Error::toValue() gives it ({"domain", "code", "description", optionally "underlying"}), with
// further underlying errors as a list under "NSMultipleUnderlyingErrorsKey".
class ZTSentryLogSanitizer {
public:
    static constexpr const char* kMultipleUnderlyingErrorsKey = "NSMultipleUnderlyingErrorsKey";
    static constexpr size_t kMaximumDepth = 16;

    zentari::platform::Map sanitizeDictionary(const zentari::platform::Map& dictionary) const;
    zentari::platform::Array sanitizeArray(const zentari::platform::Array& array) const;
    // "<description>, code: <code>, domain: <domain>", then "\nUnderlying errors:\n" and "\t" with each
    // underlying error's own text when there are any.
    std::string errorDescription(const zentari::platform::Error& error) const;
    // The error of a value in the log's error form, nullopt for any other value.
    static std::optional<zentari::platform::Error> errorFromValue(const zentari::platform::Value& value);

private:
    zentari::platform::Value sanitizeValue(const zentari::platform::Value& value, size_t depth) const;
    zentari::platform::Map sanitizeDictionary(const zentari::platform::Map& dictionary, size_t depth) const;
    zentari::platform::Array sanitizeArray(const zentari::platform::Array& array, size_t depth) const;
    std::string errorDescription(const zentari::platform::Error& error, size_t depth) const;
};
