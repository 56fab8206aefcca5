#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace zentari::platform {

// Which HTTP proxy, if any, a connection to a host goes through, in the form the usual environment
// variables give it: `http_proxy` for ws://, `https_proxy` for wss://, `no_proxy` for the exceptions.
class ProxySettings {
public:
    struct Endpoint {
        std::string host;
        uint16_t port = 0;
        bool operator==(const Endpoint&) const = default;
    };

    ProxySettings() = default;
    ProxySettings(std::string httpProxy, std::string httpsProxy, std::string noProxy);

    // `http_proxy`, `https_proxy` or `HTTPS_PROXY`, and `no_proxy` or `NO_PROXY` of the process. An
    // upper-case HTTP_PROXY is not read: CGI servers put a request's "Proxy:" header there.
    static ProxySettings fromEnvironment();

    // The proxy for a connection to host:port; none when no proxy is set for the scheme, when
    // `no_proxy` names the host, or when the proxy is not a plain HTTP one.
    std::optional<Endpoint> proxyFor(bool secure, const std::string& host, uint16_t port) const;

private:
    bool bypasses(const std::string& host, uint16_t port) const;

    std::string httpProxy_;
    std::string httpsProxy_;
    std::string noProxy_;
};

}  // namespace zentari::platform
