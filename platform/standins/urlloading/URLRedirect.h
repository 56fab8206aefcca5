#pragma once

#include <optional>

#include "platform/http/HttpRequest.h"
#include "platform/http/HttpResponse.h"

namespace zentari::platform {

// The request a 3xx answer proposes next, made from the request that got it.
class URLRedirect {
public:
    // At most this many redirects are followed in one load; the next 3xx fails it with -1007.
    static constexpr int kMaxRedirects = 16;

    // Nil unless the answer is 301, 302, 303, 307 or 308 with a Location that resolves to an
    // absolute URL. 303, and 301 or 302 after a POST, go on as GET without a body (HEAD stays HEAD);
    // 307 and 308 keep the method and body. A next hop to another scheme, host or port leaves out
    // the credentials of this one: Authorization, Proxy-Authorization and Cookie.
    static std::optional<HttpRequest> nextRequest(const HttpRequest& request, const HttpResponse& response);
    // The two URLs name the same origin (scheme, host and port, the port defaulting by scheme).
    static bool sameOrigin(const std::string& a, const std::string& b);
};

}  // namespace zentari::platform
