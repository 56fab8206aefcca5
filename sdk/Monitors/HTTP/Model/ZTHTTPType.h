#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Which side of an exchange a body belongs to.
enum ZTHTTPType : int64_t {
    ZTHTTPTypeUnknown = 0,
    ZTHTTPTypeRequest = 10,
    ZTHTTPTypeResponse = 20,
};

// "request" and "response" (case-sensitive); any other text, and nil, give ZTHTTPTypeUnknown.
ZTHTTPType ZTHTTPTypeFromString(std::optional<std::string_view> text);
// "unknown", "request" or "response"; nil for any other value.
std::optional<std::string> ZTStringFromHTTPType(ZTHTTPType type);
