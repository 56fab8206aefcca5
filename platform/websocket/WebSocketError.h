#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/http/URLError.h"
#include "platform/values/Error.h"

namespace zentari::platform {

// The failures a WebSocketClient reports. The codes are negative, so that no failure can be read as
// a close code; the engine's own error is the underlying error.
class WebSocketError {
public:
    static constexpr const char* kDomain = URLError::kDomain;
    // User-info key of the HTTP status of a refused upgrade or proxy tunnel.
    static constexpr const char* kHTTPStatusKey = "HTTPStatusCode";

    enum Code : int64_t {
        kUnknown = URLError::Unknown,
        kTimedOut = URLError::TimedOut,
        kCannotFindHost = URLError::CannotFindHost,
        kCannotConnect = URLError::CannotConnectToHost,
        kConnectionLost = URLError::NetworkConnectionLost,
        kSecureConnectionFailed = URLError::SecureConnectionFailed,
    };

    static Error make(Code code, const std::string& description, std::optional<Error> underlying = std::nullopt,
                      std::optional<int> httpStatus = std::nullopt);
    // The standard text of a code.
    static std::string describe(Code code);
};

}  // namespace zentari::platform
