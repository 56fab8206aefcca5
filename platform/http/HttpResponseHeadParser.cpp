#include "platform/http/HttpResponseHeadParser.h"

#include <charconv>

namespace zentari::platform {

HttpVersion HttpResponseHeadParser::versionFromText(std::string_view text)
{
    if (text == "HTTP/1.0")
        return HttpVersion::Http10;
    if (text == "HTTP/1.1")
        return HttpVersion::Http11;
    if (text == "HTTP/2" || text == "HTTP/2.0")
        return HttpVersion::Http2;
    if (text == "HTTP/3" || text == "HTTP/3.0")
        return HttpVersion::Http3;
    return HttpVersion::Unknown;
}

int64_t HttpResponseHeadParser::declaredLength(const std::optional<std::string>& value)
{
    if (!value || value->empty())
        return -1;
    int64_t length = -1;
    auto [end, error] = std::from_chars(value->data(), value->data() + value->size(), length);
    if (error != std::errc() || end != value->data() + value->size() || length < 0)
        return -1;
    return length;
}

HttpResponseHeadParser::HttpResponseHeadParser(std::string url)
{
    response_.url = std::move(url);
}

bool HttpResponseHeadParser::take(std::string_view line)
{
    if (complete_)
        return false;
    if (line.starts_with("HTTP/")) {
        takeStatusLine(line);
        return false;
    }
    if (!HttpHeaders::trimmed(line).empty()) {
        if (statusSeen_)
            takeField(line);
        return false;
    }
    if (!statusSeen_)
        return false;
    if (response_.statusCode >= 100 && response_.statusCode < 200) {
        statusSeen_ = false;
        return false;
    }
    finishHead();
    return true;
}

void HttpResponseHeadParser::takeStatusLine(std::string_view line)
{
    line = HttpHeaders::trimmed(line);
    std::string_view version = line.substr(0, line.find(' '));
    std::string_view rest = HttpHeaders::trimmed(line.substr(version.size()));
    std::string_view code = rest.substr(0, rest.find(' '));
    long status = 0;
    auto [end, error] = std::from_chars(code.data(), code.data() + code.size(), status);
    if (error != std::errc() || end != code.data() + code.size() || code.size() != 3 || status < 100)
        status = 0;
    response_.statusCode = status;
    response_.version = versionFromText(version);
    response_.headers = HttpHeaders();
    statusSeen_ = true;
}

void HttpResponseHeadParser::takeField(std::string_view line)
{
    if ((line.front() == ' ' || line.front() == '\t') && response_.headers.continueLast(HttpHeaders::trimmed(line)))
        return;
    size_t colon = line.find(':');
    if (colon == std::string_view::npos)
        return;
    response_.headers.add(std::string(HttpHeaders::trimmed(line.substr(0, colon))), std::string(HttpHeaders::trimmed(line.substr(colon + 1))));
}

void HttpResponseHeadParser::finishHead()
{
    response_.expectedContentLength = declaredLength(response_.headers.value("Content-Length"));
    complete_ = true;
}

}  // namespace zentari::platform
