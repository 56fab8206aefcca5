#include "platform/net/RouteReachabilityProbe.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <string_view>

namespace zentari::platform {

namespace {

// Any port does for a route lookup; this is the one the service is reached on.
constexpr const char* kProbePort = "443";

struct AddrInfoDeleter {
    void operator()(addrinfo* list) const { freeaddrinfo(list); }
};
using AddrInfoList = std::unique_ptr<addrinfo, AddrInfoDeleter>;

std::string withoutBrackets(const std::string& host)
{
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
        return host.substr(1, host.size() - 2);
    return host;
}

std::string lowercased(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// Such names are guaranteed never to exist, so asking a resolver would only cost time.
bool isUnderInvalid(const std::string& host)
{
    std::string name = lowercased(host);
    while (!name.empty() && name.back() == '.')
        name.pop_back();
    constexpr std::string_view suffix = ".invalid";
    return name == "invalid" || (name.size() > suffix.size() && name.ends_with(suffix));
}

AddrInfoList resolve(const std::string& host)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* list = nullptr;
    if (getaddrinfo(host.c_str(), kProbePort, &hints, &list) != 0)
        return nullptr;
    return AddrInfoList(list);
}

bool sameAddress(const sockaddr* interfaceAddress, const sockaddr_storage& local)
{
    if (!interfaceAddress || interfaceAddress->sa_family != local.ss_family)
        return false;
    if (local.ss_family == AF_INET) {
        const auto& a = reinterpret_cast<const sockaddr_in*>(interfaceAddress)->sin_addr;
        const auto& b = reinterpret_cast<const sockaddr_in&>(local).sin_addr;
        return a.s_addr == b.s_addr;
    }
    if (local.ss_family == AF_INET6) {
        const auto& a = reinterpret_cast<const sockaddr_in6*>(interfaceAddress)->sin6_addr;
        const auto& b = reinterpret_cast<const sockaddr_in6&>(local).sin6_addr;
        return std::memcmp(&a, &b, sizeof a) == 0;
    }
    return false;
}

// The kernel keeps some routes when their interface goes down (those of the loopback addresses, for
// one), so the interface that holds the chosen source address has to be up and running too. A source
// address no interface holds is left to the route's word.
bool egressInterfaceIsUp(const sockaddr_storage& local)
{
    ifaddrs* interfaces = nullptr;
    if (getifaddrs(&interfaces) != 0)
        return true;
    bool up = true;
    for (const ifaddrs* entry = interfaces; entry; entry = entry->ifa_next) {
        if (sameAddress(entry->ifa_addr, local)) {
            up = (entry->ifa_flags & IFF_UP) && (entry->ifa_flags & IFF_RUNNING);
            break;
        }
    }
    freeifaddrs(interfaces);
    return up;
}

bool routeExists(const addrinfo& address)
{
    const int fd = socket(address.ai_family, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_storage local{};
    socklen_t localLength = sizeof local;
    const bool routed = connect(fd, address.ai_addr, address.ai_addrlen) == 0 &&
                        getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localLength) == 0;
    close(fd);
    return routed && egressInterfaceIsUp(local);
}

bool anyRouteExists(const addrinfo* list)
{
    for (const addrinfo* address = list; address; address = address->ai_next) {
        if (routeExists(*address))
            return true;
    }
    return false;
}

}  // namespace

bool RouteReachabilityProbe::isReachable(const std::string& host)
{
    const std::string name = withoutBrackets(host);
    if (name.empty() || isUnderInvalid(name))
        return false;
    const AddrInfoList addresses = resolve(name);
    return addresses && anyRouteExists(addresses.get());
}

}  // namespace zentari::platform
