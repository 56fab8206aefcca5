#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace zentari::platform {

class Utf8 {
public:
    // Strict UTF-8 (RFC 3629): no overlong forms, no surrogates, nothing above U+10FFFF.
    static bool isValid(const uint8_t* bytes, size_t count);
    // The text with every byte that does not begin a valid sequence replaced by U+FFFD, so that a
    // reader that rejects bad UTF-8 still gets the rest of it. Valid text comes back unchanged.
    static std::string replacingInvalid(const std::string& text);
};

}  // namespace zentari::platform
