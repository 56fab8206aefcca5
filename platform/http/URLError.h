#pragma once

#include <cstdint>
#include <string>

#include "platform/values/Error.h"

namespace zentari::platform {

// Errors of URL loading, in the platform's domain and numbering. Transport failures carry libcurl's
// code and text as their underlying error, under the domain `kCurlDomain`.
class URLError {
public:
    static constexpr const char* kDomain = "NSURLErrorDomain";
    static constexpr const char* kCurlDomain = "CurlErrorDomain";

    enum Code : int64_t {
        Unknown = -1,
        Cancelled = -999,
        BadURL = -1000,
        TimedOut = -1001,
        UnsupportedURL = -1002,
        CannotFindHost = -1003,
        CannotConnectToHost = -1004,
        NetworkConnectionLost = -1005,
        HTTPTooManyRedirects = -1007,
        FileDoesNotExist = -1100,
        DataLengthExceedsMaximum = -1103,
        SecureConnectionFailed = -1200,
        ServerCertificateUntrusted = -1202,
    };

    static Error make(Code code);
    static Error make(Code code, const std::string& description);
    // The platform error for a failed libcurl transfer; `detail` is libcurl's error buffer, if any.
    static Error fromCurl(int curlCode, const std::string& detail);
    // The same with a code of the caller's choice instead of the one `codeForCurl` gives.
    static Error fromCurl(Code code, int curlCode, const std::string& detail);
    static Code codeForCurl(int curlCode);
};

}  // namespace zentari::platform
