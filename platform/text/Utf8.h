#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

class Utf8 {
public:
    // Strict UTF-8 (RFC 3629): no overlong forms, no surrogates, nothing above U+10FFFF.
    static bool isValid(const uint8_t* bytes, size_t count);
};

}  // namespace platform
