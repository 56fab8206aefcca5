/*
 * Decides which HTTP proxy, if any, a connection goes through, from three strings in the form of
 * the usual environment variables. proxyFor parses the string for the connection's scheme on each
 * call and then walks the exception list. Proxy text and list entries both pass through
 * splitHostPort, so hosts are lower-cased and freed of brackets in the same way before they are
 * compared. Text that does not parse gives no proxy rather than an error.
 */
#include "platform/websocket/ProxySettings.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string_view>

namespace zentari::platform {

namespace {

// Applies when the proxy text has no port or ends in a bare colon: "proxy" and "proxy:" both give
// 1080.
constexpr uint16_t kDefaultProxyPort = 1080;

std::string lowercase(std::string_view text)
{
    std::string out(text);
    // The lambda takes unsigned char because std::tolower is undefined for the negative values a
    // plain char can hold.
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// The result points into the caller's text, which must outlive it.
std::string_view trim(std::string_view text)
{
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    return text;
}

std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::optional<uint16_t> parsePort(std::string_view digits)
{
    // Five digits at most keep the sum below 100000, so it cannot overflow: "00080" gives 80,
    // while "000080" is refused for its length.
    if (digits.empty() || digits.size() > 5)
        return std::nullopt;
    unsigned value = 0;
    for (char c : digits) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return std::nullopt;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (value == 0 || value > 65535)
        return std::nullopt;
    return static_cast<uint16_t>(value);
}

// Splits "host", "host:port", "[v6]" or "[v6]:port"; the port is nullopt when absent.
struct HostPort {
    std::string host;
    std::optional<uint16_t> port;
    bool valid = true;
};

HostPort splitHostPort(std::string_view authority)
{
    HostPort result;
    std::string_view portText;
    if (!authority.empty() && authority.front() == '[') {
        auto close = authority.find(']');
        if (close == std::string_view::npos)
            return {{}, std::nullopt, false};
        result.host = authority.substr(1, close - 1);
        std::string_view rest = authority.substr(close + 1);
        if (!rest.empty()) {
            if (rest.front() != ':')
                return {{}, std::nullopt, false};
            portText = rest.substr(1);
        }
    } else if (std::count(authority.begin(), authority.end(), ':') > 1) {
        // Several colons without brackets mean a bare IPv6 address, so "::1" is all host and has
        // no port.
        result.host = authority;
    } else {
        auto colon = authority.rfind(':');
        // Without a colon the position is npos, and substr then takes the whole text.
        result.host = authority.substr(0, colon);
        if (colon != std::string_view::npos)
            portText = authority.substr(colon + 1);
    }
    if (!portText.empty()) {
        result.port = parsePort(portText);
        result.valid = result.port.has_value();
    }
    result.host = lowercase(result.host);
    // A port alone, as in ":8080", is not valid.
    result.valid = result.valid && !result.host.empty();
    return result;
}

// "http://user@host:port/", "host:port" or "host"; anything but a plain HTTP proxy gives none.
std::optional<ProxySettings::Endpoint> parseProxy(std::string_view text)
{
    text = trim(text);
    if (text.empty())
        return std::nullopt;
    auto schemeEnd = text.find("://");
    if (schemeEnd != std::string_view::npos) {
        if (lowercase(text.substr(0, schemeEnd)) != "http")
            return std::nullopt;
        text.remove_prefix(schemeEnd + 3);
    }
    text = text.substr(0, text.find_first_of("/?#"));
    auto at = text.rfind('@');
    if (at != std::string_view::npos)
        text.remove_prefix(at + 1);
    HostPort hostPort = splitHostPort(text);
    if (!hostPort.valid)
        return std::nullopt;
    return ProxySettings::Endpoint{hostPort.host, hostPort.port.value_or(kDefaultProxyPort)};
}

bool matchesEntry(std::string_view entry, const std::string& host, uint16_t port)
{
    if (entry == "*")
        return true;
    HostPort pattern = splitHostPort(entry);
    if (!pattern.valid)
        return false;
    // An entry with a port matches that port alone; one without matches every port.
    if (pattern.port && *pattern.port != port)
        return false;
    std::string_view name = pattern.host;
    if (name.front() == '.')
        name.remove_prefix(1);
    // An entry of "." has nothing left once its dot is gone.
    if (name.empty())
        return false;
    if (host == name)
        return true;
    // A suffix counts only at a label boundary: "example.com" covers "api.example.com" but not
    // "badexample.com".
    return host.size() > name.size() && host.compare(host.size() - name.size(), name.size(), name) == 0 &&
           host[host.size() - name.size() - 1] == '.';
}

}  // namespace

ProxySettings::ProxySettings(std::string httpProxy, std::string httpsProxy, std::string noProxy)
    : httpProxy_(std::move(httpProxy)), httpsProxy_(std::move(httpsProxy)), noProxy_(std::move(noProxy))
{
}

ProxySettings ProxySettings::fromEnvironment()
{
    std::string https = environment("https_proxy");
    // The lower-case name wins, and an empty value counts as unset.
    if (https.empty())
        https = environment("HTTPS_PROXY");
    std::string noProxy = environment("no_proxy");
    if (noProxy.empty())
        noProxy = environment("NO_PROXY");
    return ProxySettings(environment("http_proxy"), https, noProxy);
}

std::optional<ProxySettings::Endpoint> ProxySettings::proxyFor(bool secure, const std::string& host, uint16_t port) const
{
    auto proxy = parseProxy(secure ? httpsProxy_ : httpProxy_);
    if (!proxy || bypasses(lowercase(host), port))
        return std::nullopt;
    return proxy;
}

bool ProxySettings::bypasses(const std::string& host, uint16_t port) const
{
    std::string_view list = noProxy_;
    while (!list.empty()) {
        auto comma = list.find(',');
        std::string_view entry = trim(list.substr(0, comma));
        if (!entry.empty() && matchesEntry(lowercase(entry), host, port))
            return true;
        // With a comma at the very end, comma + 1 equals the size, which substr accepts, and the
        // empty rest ends the loop.
        list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
    }
    return false;
}

}  // namespace zentari::platform
