#pragma once

#include <cstdint>

#include "platform/http/HttpResponse.h"
#include "platform/http/HttpTransferMetrics.h"

typedef void CURL;

namespace zentari::platform {

// What libcurl tells of a transfer through curl_easy_getinfo, for any easy handle, whoever drives it.
class CurlTransferInfo {
public:
    struct TlsSession {
        uint16_t protocolVersion = 0;
        uint16_t cipherSuite = 0;
    };

    // Timings, byte counts, connection reuse and addresses of the handle's last transfer. TLS and the
    // request body's end are not among them (see tlsSession).
    static HttpTransferMetrics metrics(CURL* handle);
    // The negotiated TLS version and cipher suite. The session exists only while the transfer runs,
    // so this is asked while it does (from one of its callbacks); zeros without an OpenSSL session.
    static TlsSession tlsSession(CURL* handle);
    // The handle's remote and local address and port, into `metrics`; valid while the connection is.
    static void readAddresses(CURL* handle, HttpTransferMetrics& metrics);
    static HttpVersion versionFromCurl(long version);
};

}  // namespace zentari::platform
