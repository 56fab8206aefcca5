#pragma once

#include <chrono>
#include <cstddef>
#include <string>

namespace platform {

// Settings of one client. TLS peer and host verification are always on; tests trust their own
// authority through `caFile` instead of turning verification off. Proxies come from the environment
// (http_proxy, https_proxy, all_proxy, no_proxy), as libcurl reads them.
struct HttpClientOptions {
    std::chrono::milliseconds connectTimeout{60000};
    // A transfer that moves no byte in either direction for this long fails as timed out.
    std::chrono::milliseconds idleTimeout{60000};
    // PEM file of the authorities to trust instead of the system's; empty for the system's.
    std::string caFile;
    // Header and body bytes of one answer beyond which the transfer fails.
    size_t maxResponseBytes = size_t(64) << 20;
};

}  // namespace platform
