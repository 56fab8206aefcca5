#pragma once

#include <memory>
#include <optional>

#include "zentari/platform/http/HttpRequest.h"
#include "zentari/platform/http/HttpResponse.h"
#include "zentari/platform/http/HttpTransferMetrics.h"

namespace zentari::platform {

// One hop as it went: the request as it was handed over (the fields the layer adds itself, such as
// Accept-Encoding, are not among its fields), the head of the answer as received (absent when none
// came), and what libcurl measured of the transfer.
struct URLTransactionMetrics {
    std::shared_ptr<const HttpRequest> request;
    std::optional<HttpResponse> response;
    HttpTransferMetrics transfer;
};

}  // namespace zentari::platform
