#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/values/Error.h"

namespace platform {

// The failures a WebSocketClient reports. The codes are negative, so that no failure can be read as
// a close code; the engine's own error is the underlying error.
class WebSocketError {
public:
    static constexpr const char* kDomain = "NSURLErrorDomain";
    // User-info key of the HTTP status of a refused upgrade or proxy tunnel.
    static constexpr const char* kHTTPStatusKey = "HTTPStatusCode";

    enum Code : int64_t {
        kUnknown = -1,
        kTimedOut = -1001,
        kCannotFindHost = -1003,
        kCannotConnect = -1004,
        kConnectionLost = -1005,
        kSecureConnectionFailed = -1200,
    };

    static Error make(Code code, const std::string& description, std::optional<Error> underlying = std::nullopt,
                      std::optional<int> httpStatus = std::nullopt);
    // The standard text of a code.
    static std::string describe(Code code);
};

}  // namespace platform
