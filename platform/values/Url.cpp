#include "platform/values/Url.h"

#include "platform/text/Ascii.h"
#include "platform/text/PercentEncoding.h"

namespace zentari::platform {

namespace {

bool isSchemeChar(char c)
{
    return Ascii::isAlnum(c) || c == '+' || c == '-' || c == '.';
}

}  // namespace

std::optional<Url> Url::parse(const std::string& text)
{
    auto colon = text.find(':');
    if (colon == std::string::npos || colon == 0 || !Ascii::isAlpha(text[0]))
        return std::nullopt;
    for (size_t i = 0; i < colon; ++i)
        if (!isSchemeChar(text[i]))
            return std::nullopt;
    for (unsigned char c : text)
        if (c <= 0x20 || c == 0x7f)
            return std::nullopt;
    return Url(text);
}

Url Url::fileUrl(const std::string& path)
{
    return Url("file://" + PercentEncoding::encode(path, PercentEncoding::kPathDelimiters));
}

Url::Parts Url::split() const
{
    Parts parts;
    auto colon = text_.find(':');
    parts.scheme = text_.substr(0, colon);
    std::string rest = text_.substr(colon + 1);
    auto fragment = rest.find('#');
    if (fragment != std::string::npos)
        rest.erase(fragment);
    auto question = rest.find('?');
    if (question != std::string::npos) {
        parts.query = rest.substr(question + 1);
        rest.erase(question);
    }
    if (rest.rfind("//", 0) == 0) {
        auto slash = rest.find('/', 2);
        parts.authority = rest.substr(2, slash == std::string::npos ? std::string::npos : slash - 2);
        parts.path = slash == std::string::npos ? "" : rest.substr(slash);
    } else {
        parts.path = rest;
    }
    return parts;
}

std::string Url::scheme() const
{
    std::string s = split().scheme;
    for (auto& c : s)
        c = Ascii::toLower(c);
    return s;
}

std::string Url::host() const
{
    std::string authority = split().authority;
    auto at = authority.rfind('@');
    if (at != std::string::npos)
        authority.erase(0, at + 1);
    if (!authority.empty() && authority[0] == '[') {
        auto close = authority.find(']');
        return authority.substr(1, close == std::string::npos ? std::string::npos : close - 1);
    }
    auto colon = authority.find(':');
    return authority.substr(0, colon);
}

std::optional<int> Url::port() const
{
    std::string authority = split().authority;
    auto at = authority.rfind('@');
    if (at != std::string::npos)
        authority.erase(0, at + 1);
    auto close = authority.rfind(']');
    auto colon = authority.rfind(':');
    if (colon == std::string::npos || (close != std::string::npos && colon < close) || colon + 1 == authority.size())
        return std::nullopt;
    int port = 0;
    for (size_t i = colon + 1; i < authority.size(); ++i) {
        if (!Ascii::isDigit(authority[i]) || port > 65535)
            return std::nullopt;
        port = port * 10 + (authority[i] - '0');
    }
    return port;
}

std::string Url::path() const
{
    return PercentEncoding::decode(split().path);
}

std::string Url::query() const
{
    return split().query;
}

bool Url::isFileUrl() const
{
    return scheme() == "file";
}

std::string Url::lastPathComponent() const
{
    std::string p = path();
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    auto slash = p.rfind('/');
    return slash == std::string::npos || p.size() == 1 ? p : p.substr(slash + 1);
}

Url Url::appendingPathComponent(const std::string& component) const
{
    Parts parts = split();
    std::string base = parts.scheme + ":" + (parts.authority.empty() && !isFileUrl() ? "" : "//" + parts.authority) + parts.path;
    if (base.empty() || base.back() != '/')
        base.push_back('/');
    base += PercentEncoding::encode(component, PercentEncoding::kPathDelimiters);
    if (!parts.query.empty())
        base += "?" + parts.query;
    return Url(base);
}

}  // namespace zentari::platform
