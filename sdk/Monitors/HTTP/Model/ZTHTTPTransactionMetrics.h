#pragma once

#include <optional>
#include <string>

#include "platform/http/HttpResponse.h"
#include "platform/http/HttpTransferMetrics.h"

// One hop of an exchange as the URL-loading layer measured it: libcurl's measurements of the
// transfer, and what they do not carry, the protocol of the hop's answer and whether a cellular
// interface carried it (never, on this platform).
struct ZTHTTPTransactionMetrics {
    ZTHTTPTransactionMetrics() = default;
    ZTHTTPTransactionMetrics(platform::HttpTransferMetrics transfer, platform::HttpVersion version);

    // "http/1.0", "http/1.1", "h2" or "h3"; nil for an unknown version.
    static std::optional<std::string> protocolName(platform::HttpVersion version);

    platform::HttpTransferMetrics transfer;
    std::optional<std::string> networkProtocolName;
    bool cellular = false;
};
