#include "platform/net/NetworkInterfaces.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>

#include <fstream>

namespace zentari::platform {

namespace {

std::optional<std::string> addressText(const sockaddr* address)
{
    char text[INET6_ADDRSTRLEN] = {};
    if (address->sa_family == AF_INET &&
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, text, sizeof text))
        return std::string(text);
    if (address->sa_family == AF_INET6 &&
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr, text, sizeof text))
        return std::string(text);
    return std::nullopt;
}

}  // namespace

std::optional<std::string> NetworkInterfaces::interfaceWithAddress(const std::string& address)
{
    if (address.empty())
        return std::nullopt;
    ifaddrs* interfaces = nullptr;
    if (::getifaddrs(&interfaces) != 0)
        return std::nullopt;
    std::optional<std::string> name;
    for (ifaddrs* entry = interfaces; entry && !name; entry = entry->ifa_next) {
        if (entry->ifa_addr && addressText(entry->ifa_addr) == address)
            name = entry->ifa_name;
    }
    ::freeifaddrs(interfaces);
    return name;
}

bool NetworkInterfaces::isWWANInterface(const std::string& name, const std::string& sysClassNet)
{
    // A name is one path component; anything else cannot be an interface's.
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos)
        return false;
    std::ifstream uevent(sysClassNet + "/" + name + "/uevent");
    std::string line;
    while (std::getline(uevent, line)) {
        if (line == "DEVTYPE=wwan")
            return true;
    }
    return false;
}

bool NetworkInterfaces::isCellularAddress(const std::string& localAddress, const std::string& sysClassNet)
{
    auto name = interfaceWithAddress(localAddress);
    return name && isWWANInterface(*name, sysClassNet);
}

}  // namespace zentari::platform
