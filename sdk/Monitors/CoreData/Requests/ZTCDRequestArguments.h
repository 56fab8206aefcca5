#pragma once

#include <cstdint>
#include <string>

#include "platform/values/Map.h"

// Reads the Core Data requests' arguments; a value of another kind reads as the default.
class ZTCDRequestArguments {
public:
    // Text as given; an id sent as a number reads as its decimal text.
    static std::string text(const zentari::platform::Map& payload, const char* key);
    static bool boolean(const zentari::platform::Map& payload, const char* key, bool fallback);
    static uint64_t unsignedInteger(const zentari::platform::Map& payload, const char* key, uint64_t fallback);
};
