#pragma once

#include <optional>
#include <string>

#include "platform/http/HttpResponse.h"

// The media type a response declares: its Content-Type up to any parameters, trimmed, in the case
// the server wrote it.
class ZTHTTPMIMEType {
public:
    // Nil without a response or without a Content-Type.
    static std::optional<std::string> ofResponse(const std::optional<platform::HttpResponse>& response);
};
