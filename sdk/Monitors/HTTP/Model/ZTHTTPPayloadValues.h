#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/values/Value.h"

// Typed reads of the dictionaries that the host reports: a value of another kind reads as absent.
class ZTHTTPPayloadValues {
public:
    static std::optional<std::string> text(const zentari::platform::Value& value);
    static std::optional<zentari::platform::Bytes> bytes(const zentari::platform::Value& value);
    // The length of a bytes value, 0 for anything else.
    static uint64_t byteLength(const zentari::platform::Value& value);
};
