#include "platform/http/CurlTransferInfo.h"

#include <curl/curl.h>
#include <openssl/ssl.h>

#include <string>

namespace zentari::platform {

namespace {

int64_t offsetInfo(CURL* handle, CURLINFO info)
{
    curl_off_t value = 0;
    curl_easy_getinfo(handle, info, &value);
    return int64_t(value);
}

long numberInfo(CURL* handle, CURLINFO info)
{
    long value = 0;
    curl_easy_getinfo(handle, info, &value);
    return value;
}

std::string textInfo(CURL* handle, CURLINFO info)
{
    char* value = nullptr;
    curl_easy_getinfo(handle, info, &value);
    return value ? value : "";
}

}  // namespace

HttpTransferMetrics CurlTransferInfo::metrics(CURL* handle)
{
    HttpTransferMetrics metrics;
    metrics.nameLookupMicros = offsetInfo(handle, CURLINFO_NAMELOOKUP_TIME_T);
    metrics.connectMicros = offsetInfo(handle, CURLINFO_CONNECT_TIME_T);
    metrics.tlsHandshakeEndMicros = offsetInfo(handle, CURLINFO_APPCONNECT_TIME_T);
    metrics.preTransferMicros = offsetInfo(handle, CURLINFO_PRETRANSFER_TIME_T);
    metrics.startTransferMicros = offsetInfo(handle, CURLINFO_STARTTRANSFER_TIME_T);
    metrics.totalMicros = offsetInfo(handle, CURLINFO_TOTAL_TIME_T);
    metrics.connectsOpened = numberInfo(handle, CURLINFO_NUM_CONNECTS);
    metrics.requestHeaderBytes = numberInfo(handle, CURLINFO_REQUEST_SIZE);
    metrics.requestBodyBytes = offsetInfo(handle, CURLINFO_SIZE_UPLOAD_T);
    metrics.responseHeaderBytes = numberInfo(handle, CURLINFO_HEADER_SIZE);
    metrics.responseBodyBytes = offsetInfo(handle, CURLINFO_SIZE_DOWNLOAD_T);
    metrics.expectedContentLength = offsetInfo(handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T);
    readAddresses(handle, metrics);
    // libcurl still reports a lookup time on a reused connection, but no lookup, connect or
    // handshake of this transfer's own happened.
    if (metrics.connectsOpened == 0)
        metrics.nameLookupMicros = metrics.connectMicros = metrics.tlsHandshakeEndMicros = 0;
    return metrics;
}

void CurlTransferInfo::readAddresses(CURL* handle, HttpTransferMetrics& metrics)
{
    metrics.remoteAddress = textInfo(handle, CURLINFO_PRIMARY_IP);
    metrics.remotePort = numberInfo(handle, CURLINFO_PRIMARY_PORT);
    metrics.localAddress = textInfo(handle, CURLINFO_LOCAL_IP);
    metrics.localPort = numberInfo(handle, CURLINFO_LOCAL_PORT);
}

CurlTransferInfo::TlsSession CurlTransferInfo::tlsSession(CURL* handle)
{
    TlsSession session;
    curl_tlssessioninfo* info = nullptr;
    if (curl_easy_getinfo(handle, CURLINFO_TLS_SSL_PTR, &info) != CURLE_OK || !info)
        return session;
    if (info->backend != CURLSSLBACKEND_OPENSSL || !info->internals)
        return session;
    auto* ssl = static_cast<SSL*>(info->internals);
    session.protocolVersion = uint16_t(SSL_version(ssl));
    if (const SSL_CIPHER* cipher = SSL_get_current_cipher(ssl))
        session.cipherSuite = uint16_t(SSL_CIPHER_get_protocol_id(cipher));
    return session;
}

HttpVersion CurlTransferInfo::versionFromCurl(long version)
{
    switch (version) {
    case CURL_HTTP_VERSION_1_0: return HttpVersion::Http10;
    case CURL_HTTP_VERSION_1_1: return HttpVersion::Http11;
    case CURL_HTTP_VERSION_2_0: return HttpVersion::Http2;
    case CURL_HTTP_VERSION_3: return HttpVersion::Http3;
    default: return HttpVersion::Unknown;
    }
}

}  // namespace zentari::platform
