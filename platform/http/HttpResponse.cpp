#include "platform/http/HttpResponse.h"

#include <curl/curl.h>

#include <memory>
#include <string_view>

namespace zentari::platform {

namespace {

std::string_view unquoted(std::string_view text)
{
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
        return text.substr(1, text.size() - 2);
    return text;
}

}  // namespace

std::optional<std::string> HttpResponse::mimeType() const
{
    auto contentType = headers.value("Content-Type");
    if (!contentType)
        return std::nullopt;
    std::string_view type = HttpHeaders::trimmed(std::string_view(*contentType).substr(0, contentType->find(';')));
    if (type.empty())
        return std::nullopt;
    return std::string(type);
}

std::optional<std::string> HttpResponse::textEncodingName() const
{
    auto contentType = headers.value("Content-Type");
    if (!contentType)
        return std::nullopt;
    std::string_view rest = *contentType;
    for (size_t semicolon = rest.find(';'); semicolon != std::string_view::npos; semicolon = rest.find(';')) {
        rest.remove_prefix(semicolon + 1);
        std::string_view parameter = HttpHeaders::trimmed(rest.substr(0, rest.find(';')));
        size_t equals = parameter.find('=');
        if (equals == std::string_view::npos)
            continue;
        std::string_view name = HttpHeaders::trimmed(parameter.substr(0, equals));
        if (!HttpHeaders::sameName(name, "charset"))
            continue;
        std::string_view value = unquoted(HttpHeaders::trimmed(parameter.substr(equals + 1)));
        if (value.empty())
            return std::nullopt;
        return std::string(value);
    }
    return std::nullopt;
}

std::optional<std::string> HttpResponse::resolvedLocation() const
{
    auto location = headers.value("Location");
    if (!location || location->empty() || url.empty())
        return std::nullopt;
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> resolver(curl_url(), &curl_url_cleanup);
    if (!resolver || curl_url_set(resolver.get(), CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
        return std::nullopt;
    // Setting a URL on a handle that holds one resolves it as a reference against it.
    if (curl_url_set(resolver.get(), CURLUPART_URL, location->c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
        return std::nullopt;
    char* text = nullptr;
    if (curl_url_get(resolver.get(), CURLUPART_URL, &text, 0) != CURLUE_OK || !text)
        return std::nullopt;
    std::string resolved(text);
    curl_free(text);
    return resolved;
}

}  // namespace zentari::platform
