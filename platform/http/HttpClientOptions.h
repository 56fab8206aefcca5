#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zentari::platform {

// Settings of one client. TLS peer and host verification are always on; tests trust their own
// authority through `caFile` instead of turning verification off. Proxies come from the environment
// (http_proxy, https_proxy, all_proxy, no_proxy), as libcurl reads them.
struct HttpClientOptions {
    std::chrono::milliseconds connectTimeout{60000};
    // A transfer that moves no byte in either direction for this long fails as timed out.
    std::chrono::milliseconds idleTimeout{60000};
    // PEM file of the authorities to trust instead of the system's; empty for the system's.
    std::string caFile;
    // Header and body bytes of one answer beyond which the transfer fails; a streamed answer counts
    // its header bytes only, its body not being held.
    size_t maxResponseBytes = size_t(64) << 20;
    // Ask for compressed answers (libcurl's Accept-Encoding, not among the request's fields) and hand
    // bodies over decoded.
    bool decodesContent = false;
    // A server certificate that fails verification is reported as untrusted (-1202) rather than as
    // a failed secure connection (-1200).
    bool reportsUntrustedCertificate = false;
    // For tests: addresses to use instead of resolving, in libcurl's "host:port:address" form.
    std::vector<std::string> resolve;
    // The newest TLS version to offer (0x0303 stops at TLS 1.2); 0 for libcurl's newest.
    uint16_t maxTlsVersion = 0;
};

}  // namespace zentari::platform
