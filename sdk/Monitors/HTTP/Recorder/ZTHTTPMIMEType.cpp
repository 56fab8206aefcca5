#include "Monitors/HTTP/Recorder/ZTHTTPMIMEType.h"

#include <string_view>

namespace {

std::string_view trimmed(std::string_view text)
{
    constexpr std::string_view kBlanks = " \t";
    size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos)
        return {};
    size_t last = text.find_last_not_of(kBlanks);
    return text.substr(first, last - first + 1);
}

}  // namespace

std::optional<std::string> ZTHTTPMIMEType::ofResponse(const std::optional<platform::HttpResponse>& response)
{
    if (!response)
        return std::nullopt;
    auto contentType = response->headers.value("Content-Type");
    if (!contentType)
        return std::nullopt;
    std::string_view text = *contentType;
    std::string_view type = trimmed(text.substr(0, text.find(';')));
    if (type.empty())
        return std::nullopt;
    return std::string(type);
}
