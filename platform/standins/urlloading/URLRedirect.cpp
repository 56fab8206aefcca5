#include "platform/standins/urlloading/URLRedirect.h"

#include <curl/curl.h>

#include <memory>

#include "platform/text/Ascii.h"

namespace zentari::platform {

namespace {

std::string lowercased(std::string text)
{
    for (char& c : text)
        c = Ascii::toLower(c);
    return text;
}

struct Origin {
    std::string scheme, host, port;
    bool operator==(const Origin&) const = default;
};

std::optional<std::string> part(CURLU* url, CURLUPart which, unsigned flags = 0)
{
    char* text = nullptr;
    if (curl_url_get(url, which, &text, flags) != CURLUE_OK || !text)
        return std::nullopt;
    std::string value(text);
    curl_free(text);
    return value;
}

std::optional<Origin> originOf(const std::string& text)
{
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> url(curl_url(), &curl_url_cleanup);
    if (!url || curl_url_set(url.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK)
        return std::nullopt;
    auto scheme = part(url.get(), CURLUPART_SCHEME);
    auto host = part(url.get(), CURLUPART_HOST);
    auto port = part(url.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
    if (!scheme || !host)
        return std::nullopt;
    return Origin{lowercased(*scheme), lowercased(*host), port.value_or("")};
}

bool isRedirectStatus(long status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

}  // namespace

bool URLRedirect::sameOrigin(const std::string& a, const std::string& b)
{
    std::optional<Origin> first = originOf(a);
    return first && first == originOf(b);
}

std::optional<HttpRequest> URLRedirect::nextRequest(const HttpRequest& request, const HttpResponse& response)
{
    if (!isRedirectStatus(response.statusCode))
        return std::nullopt;
    std::optional<std::string> location = response.resolvedLocation();
    if (!location)
        return std::nullopt;
    HttpRequest next = request;
    next.url = *location;
    bool becomesGet = (response.statusCode == 303 && request.method != "HEAD") ||
                      ((response.statusCode == 301 || response.statusCode == 302) && request.method == "POST");
    if (becomesGet) {
        next.method = "GET";
        next.body.reset();
        next.bodyFile.reset();
        next.headers.remove("Content-Type");
        next.headers.remove("Content-Length");
    }
    if (!sameOrigin(request.url, next.url)) {
        next.headers.remove("Authorization");
        next.headers.remove("Proxy-Authorization");
        next.headers.remove("Cookie");
    }
    return next;
}

}  // namespace zentari::platform
