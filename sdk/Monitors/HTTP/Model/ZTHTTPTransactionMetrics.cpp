#include "Monitors/HTTP/Model/ZTHTTPTransactionMetrics.h"

ZTHTTPTransactionMetrics::ZTHTTPTransactionMetrics(platform::HttpTransferMetrics transfer, platform::HttpVersion version)
    : transfer(std::move(transfer)), networkProtocolName(protocolName(version))
{
}

std::optional<std::string> ZTHTTPTransactionMetrics::protocolName(platform::HttpVersion version)
{
    switch (version) {
    case platform::HttpVersion::Http10: return "http/1.0";
    case platform::HttpVersion::Http11: return "http/1.1";
    case platform::HttpVersion::Http2: return "h2";
    case platform::HttpVersion::Http3: return "h3";
    case platform::HttpVersion::Unknown: break;
    }
    return std::nullopt;
}
