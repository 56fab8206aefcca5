#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "zentari/platform/http/HttpHeaders.h"
#include "zentari/platform/values/SharedBytes.h"
#include "zentari/platform/values/Value.h"

namespace zentari::platform {

// One HTTP exchange to make. The client adds Host, Accept and Content-Length itself, never
// "Expect: 100-continue", and sends the header fields here as they are.
struct HttpRequest {
    std::string method = "GET";
    // An absolute http or https URL, sent as it is (no normalisation beyond libcurl's).
    std::string url;
    HttpHeaders headers;
    // Absent: no body and no Content-Length. Present (even empty): sent with its length. Copies of
    // the request share the body.
    std::optional<SharedBytes> body;
    // The body is read from this file while it is sent instead (its size taken when the transfer
    // starts); a file that does not exist fails the request with -1100.
    std::optional<std::string> bodyFile;
    // Connect and idle timeout of this request; the client's when absent.
    std::optional<std::chrono::milliseconds> timeout;
    // Idle timeout alone, before `timeout`: the connect timeout stays the client's.
    std::optional<std::chrono::milliseconds> idleTimeout;
    // Limit on the whole exchange, however steadily data moves; none when absent.
    std::optional<std::chrono::milliseconds> deadline;
    // Header and body bytes of the answer beyond which this request fails; the client's when absent.
    std::optional<size_t> maxResponseBytes;
};

}  // namespace zentari::platform
