#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/values/Value.h"

namespace zentari::platform {

// Base64 of RFC 4648: the standard alphabet, padded with "=", no line breaks.
class Base64 {
public:
    static std::string encode(const Bytes& bytes);
    // Nullopt unless the text is padded Base64 and nothing else: a length that is a multiple of four,
    // only alphabet characters (no line breaks or spaces), and "=" only as one or two final characters.
    static std::optional<Bytes> decode(std::string_view text);
};

}  // namespace zentari::platform
