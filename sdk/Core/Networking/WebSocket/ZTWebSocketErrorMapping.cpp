#include "Core/Networking/WebSocket/ZTWebSocketErrorMapping.h"

#include "platform/text/Format.h"

namespace {

// RFC 6455, section 7.4.1, word for word.
const char* closeCodeParagraph(int64_t code)
{
    switch (code) {
    case 1000: return "1000 indicates a normal closure, meaning that the purpose for which the connection was established has been fulfilled.";
    case 1001: return "1001 indicates that an endpoint is \"going away\", such as a server going down or a browser having navigated away from a page.";
    case 1002: return "1002 indicates that an endpoint is terminating the connection due to a protocol error.";
    case 1003:
        return "1003 indicates that an endpoint is terminating the connection because it has received a type of data it cannot accept "
               "(e.g., an endpoint that understands only text data MAY send this if it receives a binary message).";
    case 1004: return "Reserved.  The specific meaning might be defined in the future.";
    case 1005:
        return "1005 is a reserved value and MUST NOT be set as a status code in a Close control frame by an endpoint.  It is designated "
               "for use in applications expecting a status code to indicate that no status code was actually present.";
    case 1006:
        return "1006 is a reserved value and MUST NOT be set as a status code in a Close control frame by an endpoint.  It is designated "
               "for use in applications expecting a status code to indicate that the connection was closed abnormally, e.g., without "
               "sending or receiving a Close control frame.";
    case 1007:
        return "1007 indicates that an endpoint is terminating the connection because it has received data within a message that was "
               "not consistent with the type of the message (e.g., non-UTF-8 [RFC3629] data within a text message).";
    case 1008:
        return "1008 indicates that an endpoint is terminating the connection because it has received a message that violates its "
               "policy.  This is a generic status code that can be returned when there is no other more suitable status code (e.g., "
               "1003 or 1009) or if there is a need to hide specific details about the policy.";
    case 1009:
        return "1009 indicates that an endpoint is terminating the connection because it has received a message that is too big for it "
               "to process.";
    case 1010:
        return "1010 indicates that an endpoint (client) is terminating the connection because it has expected the server to negotiate "
               "one or more extension, but the server didn't return them in the response message of the WebSocket handshake.  The list "
               "of extensions that are needed SHOULD appear in the /reason/ part of the Close frame. Note that this status code is not "
               "used by the server, because it can fail the WebSocket handshake instead.";
    case 1011:
        return "1011 indicates that a server is terminating the connection because it encountered an unexpected condition that prevented "
               "it from fulfilling the request.";
    case 1015:
        return "1015 is a reserved value and MUST NOT be set as a status code in a Close control frame by an endpoint.  It is designated "
               "for use in applications expecting a status code to indicate that the connection was closed due to a failure to perform "
               "a TLS handshake (e.g., the server certificate can't be verified).";
    default: return nullptr;
    }
}

}  // namespace

zentari::platform::Error ZTWebSocketErrorMapping::errorForCode(int64_t code, const std::string& reason, bool wasClean)
{
    const char* paragraph = closeCodeParagraph(code);
    if (!paragraph)
        return unknownErrorWithCode(code);
    std::string text = zentari::platform::format("Reason: %@. Socket was clean: %@", reason, wasClean ? "yes. " : "no. ");
    return zentari::platform::Error(kZTWebSocketDomain, code, text + paragraph);
}

zentari::platform::Error ZTWebSocketErrorMapping::wrapError(const zentari::platform::Error& clientError)
{
    zentari::platform::Error error(kZTWebSocketDomain, clientError.code(), zentari::platform::Map{});
    error.setUnderlyingError(clientError);
    return error;
}

zentari::platform::Error ZTWebSocketErrorMapping::unknownErrorWithCode(int64_t code)
{
    return zentari::platform::Error(kZTWebSocketDomain, code, zentari::platform::Map{});
}
