#include "Monitors/HTTP/Model/ZTHTTPTransactionMetrics.h"

#include <chrono>
#include <mutex>
#include <unordered_map>

#include "platform/net/NetworkInterfaces.h"

ZTHTTPTransactionMetrics::ZTHTTPTransactionMetrics(zentari::platform::HttpTransferMetrics transfer, zentari::platform::HttpVersion version)
    : transfer(std::move(transfer)), networkProtocolName(protocolName(version)),
      cellular(isCellularAddress(this->transfer.localAddress))
{
}

bool ZTHTTPTransactionMetrics::isCellularAddress(const std::string& localAddress)
{
    // Loopback never leaves the machine, and local tests and services use nothing else.
    if (localAddress.empty() || localAddress.starts_with("127.") || localAddress == "::1")
        return false;
    using Clock = std::chrono::steady_clock;
    constexpr auto kKeptFor = std::chrono::seconds(5);
    constexpr size_t kMaximumAddresses = 64;
    struct Known {
        bool cellular = false;
        Clock::time_point seen;
    };
    static std::mutex mutex;
    static std::unordered_map<std::string, Known> known;
    Clock::time_point now = Clock::now();
    {
        std::lock_guard lock(mutex);
        auto found = known.find(localAddress);
        if (found != known.end() && now - found->second.seen < kKeptFor)
            return found->second.cellular;
    }
    bool cellular = zentari::platform::NetworkInterfaces::isCellularAddress(localAddress);
    std::lock_guard lock(mutex);
    if (known.size() >= kMaximumAddresses)
        known.clear();
    known[localAddress] = Known{cellular, now};
    return cellular;
}

std::optional<std::string> ZTHTTPTransactionMetrics::protocolName(zentari::platform::HttpVersion version)
{
    switch (version) {
    case zentari::platform::HttpVersion::Http10: return "http/1.0";
    case zentari::platform::HttpVersion::Http11: return "http/1.1";
    case zentari::platform::HttpVersion::Http2: return "h2";
    case zentari::platform::HttpVersion::Http3: return "h3";
    case zentari::platform::HttpVersion::Unknown: break;
    }
    return std::nullopt;
}
