/*
 * Builds the errors a connection failure is reported with and supplies a fixed English sentence
 * for each code.
 */
#include "platform/websocket/WebSocketError.h"

namespace zentari::platform {

Error WebSocketError::make(Code code, const std::string& description, std::optional<Error> underlying, std::optional<int> httpStatus)
{
    Error error(kDomain, code, description, std::move(underlying));
    if (httpStatus) {
        // Starting from the first error's user info keeps whatever its constructor stored there
        // beside the status.
        Map userInfo = error.userInfo();
        userInfo.set(kHTTPStatusKey, *httpStatus);
        Error withStatus(kDomain, code, std::move(userInfo));
        // The rebuilt error was given only domain, code and user info, so the cause is carried
        // over separately.
        if (error.underlyingError())
            withStatus.setUnderlyingError(*error.underlyingError());
        return withStatus;
    }
    return error;
}

std::string WebSocketError::describe(Code code)
{
    switch (code) {
    case kTimedOut:
        return "The connection timed out.";
    case kCannotFindHost:
        return "The server's host name could not be resolved.";
    case kCannotConnect:
        return "Could not connect to the server.";
    case kConnectionLost:
        return "The network connection was lost.";
    case kSecureConnectionFailed:
        return "A secure connection to the server could not be made.";
    // Shares the fallback below with values outside the enumeration; without a default label,
    // compilers can warn about an unhandled new code.
    case kUnknown:
        break;
    }
    return "The WebSocket connection failed.";
}

}  // namespace zentari::platform
