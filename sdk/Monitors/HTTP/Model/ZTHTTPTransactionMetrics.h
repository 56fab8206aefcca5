#pragma once

#include <optional>
#include <string>

#include "platform/http/HttpResponse.h"
#include "platform/http/HttpTransferMetrics.h"

// One hop of an exchange as the URL-loading layer measured it: libcurl's measurements of the
// transfer, and what they do not carry, the protocol of the hop's answer and whether a cellular
// (WWAN) interface carried it.
struct ZTHTTPTransactionMetrics {
    ZTHTTPTransactionMetrics() = default;
    ZTHTTPTransactionMetrics(zentari::platform::HttpTransferMetrics transfer, zentari::platform::HttpVersion version);

    // "http/1.0", "http/1.1", "h2" or "h3"; nil for an unknown version.
    static std::optional<std::string> protocolName(zentari::platform::HttpVersion version);
    // Whether the interface holding the local address is a WWAN device. The answer for an address
    // is kept a few seconds: the interface list is read from the kernel at most that often.
    static bool isCellularAddress(const std::string& localAddress);

    zentari::platform::HttpTransferMetrics transfer;
    std::optional<std::string> networkProtocolName;
    bool cellular = false;
};
