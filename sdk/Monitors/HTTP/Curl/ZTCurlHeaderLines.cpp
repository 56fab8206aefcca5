#include "Monitors/HTTP/Curl/ZTCurlHeaderLines.h"

#include <charconv>

std::vector<std::string_view> ZTCurlHeaderLines::lines(std::string_view block)
{
    std::vector<std::string_view> result;
    while (!block.empty()) {
        size_t end = block.find('\n');
        std::string_view line = block.substr(0, end);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        result.push_back(line);
        block = end == std::string_view::npos ? std::string_view() : block.substr(end + 1);
    }
    return result;
}

std::optional<ZTCurlHeaderLines::StatusLine> ZTCurlHeaderLines::statusLine(std::string_view line)
{
    if (!line.starts_with("HTTP/"))
        return std::nullopt;
    size_t space = line.find(' ');
    if (space == std::string_view::npos)
        return std::nullopt;
    std::string_view version = line.substr(5, space - 5);
    std::string_view rest = trimmed(line.substr(space + 1));
    StatusLine status;
    auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), status.statusCode);
    if (error != std::errc() || end == rest.data() || status.statusCode < 100 || status.statusCode > 999)
        return std::nullopt;
    if (version == "1.0")
        status.version = zentari::platform::HttpVersion::Http10;
    else if (version == "1.1")
        status.version = zentari::platform::HttpVersion::Http11;
    else if (version == "2" || version == "2.0")
        status.version = zentari::platform::HttpVersion::Http2;
    else if (version == "3")
        status.version = zentari::platform::HttpVersion::Http3;
    return status;
}

std::optional<std::pair<std::string, std::string>> ZTCurlHeaderLines::field(std::string_view line)
{
    size_t colon = line.find(':');
    if (colon == std::string_view::npos || colon == 0 || isContinuation(line))
        return std::nullopt;
    return std::make_pair(std::string(trimmed(line.substr(0, colon))), std::string(trimmed(line.substr(colon + 1))));
}

bool ZTCurlHeaderLines::isContinuation(std::string_view line)
{
    return !line.empty() && (line.front() == ' ' || line.front() == '\t');
}

std::string_view ZTCurlHeaderLines::trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
        text.remove_suffix(1);
    return text;
}
