#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace zentari::platform {

class Uuid {
public:
    // A new random UUID in its canonical upper-case text form (8-4-4-4-12).
    static std::string randomString();
    // The canonical upper-case text of sixteen bytes taken as a UUID.
    static std::string string(std::span<const uint8_t, 16> bytes);
};

}  // namespace zentari::platform
