#pragma once

#include "platform/values/Map.h"

inline constexpr const char* ZT_DEVICE_NAME_KEY = "userSpecifiedDeviceName";

// What of the host's metadata the service gets: only the device name the host chose, cut to 1024
// UTF-16 code units without splitting a character.
class ZTMetadataValidator {
public:
    static constexpr size_t kMaximumDeviceNameLength = 1024;
    static zentari::platform::Map validatedMetadata(const zentari::platform::Map& metadata);
    static std::string truncatedToUTF16Units(const std::string& text, size_t units);
};
