#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "zentari/platform/http/HttpHeaders.h"
#include "zentari/platform/values/Value.h"

namespace zentari::platform {

enum class HttpVersion { Unknown, Http10, Http11, Http2, Http3 };

// A server's final answer: the last status line after any 1xx answers and its header fields in the
// order received. The whole-response client also keeps the body as received (no content decoding
// is asked for); a streamed answer leaves `body` empty, its body going to the consumer in pieces.
struct HttpResponse {
    // The URL the answer came from.
    std::string url;
    long statusCode = 0;
    HttpVersion version = HttpVersion::Unknown;
    HttpHeaders headers;
    Bytes body;
    // The declared Content-Length, -1 when there is none or it is not one number. It only informs:
    // nothing is sized from it.
    int64_t expectedContentLength = -1;

    // Content-Type up to its parameters, trimmed, with its case kept; nil without one.
    std::optional<std::string> mimeType() const;
    // The charset parameter of Content-Type, unquoted; nil without one.
    std::optional<std::string> textEncodingName() const;
    // Location resolved against `url` with libcurl's URL parser; nil without a Location or when the
    // two do not make an absolute URL.
    std::optional<std::string> resolvedLocation() const;
};

}  // namespace zentari::platform
