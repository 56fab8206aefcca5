#pragma once

#include <optional>
#include <string>

namespace zentari::platform {

// What the kernel tells of the machine's network interfaces.
class NetworkInterfaces {
public:
    // The name of the interface that holds the address (IPv4 or IPv6 text); nullopt when none does.
    static std::optional<std::string> interfaceWithAddress(const std::string& address);
    // Whether the interface is a WWAN (cellular modem) device: its uevent under sysClassNet says
    // DEVTYPE=wwan.
    static bool isWWANInterface(const std::string& name, const std::string& sysClassNet = "/sys/class/net");
    // Whether the interface holding the local address of a connection is a WWAN device.
    static bool isCellularAddress(const std::string& localAddress, const std::string& sysClassNet = "/sys/class/net");
};

}  // namespace zentari::platform
