#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace zentari::platform {

// What libcurl measured of one transfer. Offsets count microseconds from the moment the transfer was
// handed to the engine (`startWallNanoseconds` on the wall clock); a phase that did not happen
// (a reused connection has no lookup or connect, plain HTTP no TLS handshake) reads 0.
struct HttpTransferMetrics {
    int64_t startWallNanoseconds = 0;

    int64_t nameLookupMicros = 0;
    int64_t connectMicros = 0;
    int64_t tlsHandshakeEndMicros = 0;
    int64_t preTransferMicros = 0;
    int64_t startTransferMicros = 0;
    int64_t totalMicros = 0;
    // When the last byte of the request body was handed to libcurl; absent without a body.
    std::optional<int64_t> requestBodyEndMicros;

    // Connections opened for this transfer; 0 means an existing connection was reused.
    int64_t connectsOpened = 0;
    int64_t requestHeaderBytes = 0;
    int64_t requestBodyBytes = 0;
    int64_t responseHeaderBytes = 0;
    int64_t responseBodyBytes = 0;
    // The declared Content-Length of the answer, -1 when it declared none.
    int64_t expectedContentLength = -1;

    std::string remoteAddress;
    long remotePort = 0;
    std::string localAddress;
    long localPort = 0;

    // The negotiated protocol version (0x0301 TLS 1.0 ... 0x0304 TLS 1.3) and the IANA number of the
    // cipher suite (0x1301, 0xC02F, ...); both 0 on plain HTTP or when no TLS session was seen.
    uint16_t tlsProtocolVersion = 0;
    uint16_t tlsCipherSuite = 0;
};

}  // namespace zentari::platform
