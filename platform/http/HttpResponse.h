#pragma once

#include "platform/http/HttpHeaders.h"
#include "platform/values/Value.h"

namespace platform {

enum class HttpVersion { Unknown, Http10, Http11, Http2, Http3 };

// The final answer of a server: the last status line after any 1xx answers, its header fields and
// the body as received (no content decoding is asked for).
struct HttpResponse {
    long statusCode = 0;
    HttpVersion version = HttpVersion::Unknown;
    HttpHeaders headers;
    Bytes body;
};

}  // namespace platform
