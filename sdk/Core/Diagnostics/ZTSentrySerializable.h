#pragma once

#include <optional>
#include <string>

#include "platform/values/Map.h"

// Every object of an error report. serialize() gives a dictionary of strings, numbers, arrays and
// dictionaries only, ready for the JSON writer; a key whose value is nil is left out, never null.
class ZTSentrySerializable {
public:
    virtual ~ZTSentrySerializable() = default;
    // Not const: an event and its context keep what their first serialization made.
    virtual zentari::platform::Map serialize() = 0;

protected:
    static void setIfPresent(zentari::platform::Map& dictionary, const char* key, const std::optional<std::string>& value)
    {
        if (value)
            dictionary.set(key, *value);
    }
};
