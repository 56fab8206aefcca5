#include <gtest/gtest.h>

#include "platform/websocket/ProxySettings.h"

using zentari::platform::ProxySettings;
using Endpoint = ProxySettings::Endpoint;

TEST(ProxySettings, PicksTheProxyOfTheSchemeInItsUsualForms)
{
    struct Case {
        std::string proxy;
        std::optional<Endpoint> expected;
    };
    const Case cases[] = {
        {"http://proxy.example:3128", Endpoint{"proxy.example", 3128}},
        {"http://user:secret@proxy.example:3128/", Endpoint{"proxy.example", 3128}},
        {"proxy.example:8080", Endpoint{"proxy.example", 8080}},
        {"  HTTP://Proxy.Example  ", Endpoint{"proxy.example", 1080}},
        {"http://[::1]:3128", Endpoint{"::1", 3128}},
        {"socks5://proxy.example:1080", std::nullopt},
        {"https://proxy.example:443", std::nullopt},
        {"http://proxy.example:99999", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ProxySettings(c.proxy, "", "").proxyFor(false, "dispatcher.example", 80), c.expected) << c.proxy;
        EXPECT_EQ(ProxySettings("", c.proxy, "").proxyFor(true, "dispatcher.example", 443), c.expected) << c.proxy;
    }
    EXPECT_EQ(ProxySettings("http://plain:1", "", "").proxyFor(true, "dispatcher.example", 443), std::nullopt);
    EXPECT_EQ(ProxySettings("", "http://secure:1", "").proxyFor(false, "dispatcher.example", 80), std::nullopt);
}

TEST(ProxySettings, NoProxyNamesHostsDomainsPortsAndEverything)
{
    struct Case {
        std::string noProxy;
        std::string host;
        uint16_t port;
        bool bypassed;
    };
    const Case cases[] = {
        {"*", "anything.example", 80, true},
        {"example.com", "example.com", 80, true},
        {"example.com", "ws.example.com", 80, true},
        {".example.com", "example.com", 80, true},
        {".example.com", "ws.example.com", 80, true},
        {"example.com", "badexample.com", 80, false},
        {"EXAMPLE.com", "Ws.Example.COM", 80, true},
        {"other.org, example.com", "example.com", 80, true},
        {"other.org,,", "example.com", 80, false},
        {"example.com:8080", "example.com", 8080, true},
        {"example.com:8080", "example.com", 80, false},
        {"127.0.0.1", "127.0.0.1", 80, true},
        {"127.0.0.1", "127.0.0.10", 80, false},
        {"[::1]", "::1", 80, true},
        {"::1", "::1", 80, true},
        {"[::1]:9000", "::1", 80, false},
    };
    for (const auto& c : cases) {
        ProxySettings settings("http://proxy:3128", "", c.noProxy);
        EXPECT_EQ(!settings.proxyFor(false, c.host, c.port).has_value(), c.bypassed) << c.noProxy << " / " << c.host << ":" << c.port;
    }
}
