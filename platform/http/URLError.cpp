#include "platform/http/URLError.h"

#include <curl/curl.h>

namespace zentari::platform {

namespace {

const char* textFor(URLError::Code code)
{
    switch (code) {
    case URLError::Cancelled: return "cancelled";
    case URLError::BadURL: return "The URL is not valid.";
    case URLError::TimedOut: return "The request timed out.";
    case URLError::UnsupportedURL: return "The URL's scheme is not supported.";
    case URLError::CannotFindHost: return "The server's host name could not be found.";
    case URLError::CannotConnectToHost: return "Could not connect to the server.";
    case URLError::NetworkConnectionLost: return "The network connection was lost.";
    case URLError::HTTPTooManyRedirects: return "There were too many redirects.";
    case URLError::FileDoesNotExist: return "The file does not exist.";
    case URLError::DataLengthExceedsMaximum: return "The answer is larger than allowed.";
    case URLError::SecureConnectionFailed: return "A secure connection to the server could not be made.";
    case URLError::ServerCertificateUntrusted: return "The certificate for this server is not trusted.";
    case URLError::Unknown: break;
    }
    return "The request failed.";
}

}  // namespace

Error URLError::make(Code code)
{
    return Error(kDomain, code, textFor(code));
}

Error URLError::make(Code code, const std::string& description)
{
    return Error(kDomain, code, description);
}

Error URLError::fromCurl(int curlCode, const std::string& detail)
{
    return fromCurl(codeForCurl(curlCode), curlCode, detail);
}

Error URLError::fromCurl(Code code, int curlCode, const std::string& detail)
{
    std::string curlText = detail.empty() ? curl_easy_strerror(static_cast<CURLcode>(curlCode)) : detail;
    Error error = make(code);
    error.setUnderlyingError(Error(kCurlDomain, curlCode, curlText));
    return error;
}

URLError::Code URLError::codeForCurl(int curlCode)
{
    switch (static_cast<CURLcode>(curlCode)) {
    case CURLE_OPERATION_TIMEDOUT:
        return TimedOut;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return CannotFindHost;
    case CURLE_COULDNT_CONNECT:
        return CannotConnectToHost;
    case CURLE_GOT_NOTHING:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_PARTIAL_FILE:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
        return NetworkConnectionLost;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_USE_SSL_FAILED:
        return SecureConnectionFailed;
    case CURLE_UNSUPPORTED_PROTOCOL:
        return UnsupportedURL;
    case CURLE_URL_MALFORMAT:
        return BadURL;
    default:
        return Unknown;
    }
}

}  // namespace zentari::platform
