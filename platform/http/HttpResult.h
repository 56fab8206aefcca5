#pragma once

#include <optional>

#include "platform/http/HttpResponse.h"
#include "platform/http/HttpTransferMetrics.h"
#include "platform/values/Error.h"

namespace zentari::platform {

// How one request ended: a response (any status), or an error of the domain "NSURLErrorDomain" whose
// underlying error carries libcurl's own code and text. Metrics are filled as far as the transfer got.
struct HttpResult {
    std::optional<HttpResponse> response;
    std::optional<Error> error;
    HttpTransferMetrics metrics;
};

}  // namespace zentari::platform
