#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/http/HttpResponse.h"

namespace zentari::platform {

// Takes a streamed answer on the engine thread, where nothing may block or run host code: an
// implementation copies what it needs and posts it on.
class HttpTransferStream {
public:
    virtual ~HttpTransferStream() = default;

    // The final head (status line and fields), once, before any byte of the body.
    virtual void response(const HttpResponse& head) = 0;
    // The next piece of the body, decoded. False when the stream cannot take it now: the transfer
    // pauses, and the same bytes come again once the engine is asked to continue receiving.
    virtual bool body(const uint8_t* data, size_t size) = 0;
};

}  // namespace zentari::platform
