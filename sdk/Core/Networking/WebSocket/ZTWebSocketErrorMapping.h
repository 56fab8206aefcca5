#pragma once

#include <cstdint>
#include <string>

#include "platform/values/Error.h"

inline constexpr const char* kZTWebSocketDomain = "kZTWebSocketDomain";

// The WebSocket client's failures and close codes as errors of "kZTWebSocketDomain".
class ZTWebSocketErrorMapping {
public:
    // For 1000-1011 and 1015: "Reason: <reason>. Socket was clean: yes. " (or "no. ") followed by
    // the code's paragraph of RFC 6455 section 7.4.1; any other code gives an error without text.
    static zentari::platform::Error errorForCode(int64_t code, const std::string& reason, bool wasClean);
    // The client error's code, with the client error as the underlying error.
    static zentari::platform::Error wrapError(const zentari::platform::Error& clientError);
    static zentari::platform::Error unknownErrorWithCode(int64_t code);
};
