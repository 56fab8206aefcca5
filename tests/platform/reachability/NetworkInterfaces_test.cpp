#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/net/NetworkInterfaces.h"
#include "tests/support/TempDir.h"

using zentari::platform::NetworkInterfaces;

namespace {

// A stand-in for /sys/class/net with one folder per interface and its uevent text.
class FakeSysClassNet {
public:
    void add(const std::string& name, const std::string& uevent)
    {
        std::filesystem::create_directories(root_.file(name));
        std::ofstream(root_.file(name + "/uevent")) << uevent;
    }
    std::string path() const { return root_.path(); }

private:
    zt::test::TempDir root_;
};

}  // namespace

TEST(NetworkInterfaces, AWWANDeviceIsKnownByTheDeviceTypeOfItsUevent)
{
    FakeSysClassNet sys;
    sys.add("wwan0", "DEVTYPE=wwan\nINTERFACE=wwan0\nIFINDEX=4\n");
    sys.add("eth0", "INTERFACE=eth0\nIFINDEX=2\n");
    sys.add("wlan0", "DEVTYPE=wlan\nINTERFACE=wlan0\n");
    sys.add("odd0", "INTERFACE=odd0\nDEVTYPE=wwanx\n");
    struct Case {
        const char* name;
        bool wwan;
    };
    for (const auto& [name, wwan] : {Case{"wwan0", true}, Case{"eth0", false}, Case{"wlan0", false}, Case{"odd0", false},
                                     Case{"missing0", false}, Case{"", false}, Case{"../wwan0", false}}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(NetworkInterfaces::isWWANInterface(name, sys.path()), wwan);
    }
}

// The loopback interface holds 127.0.0.1 on every Linux machine, so the whole lookup can be shown
// on it by a stand-in uevent that calls it a modem.
TEST(NetworkInterfaces, TheLocalAddressLeadsToItsInterfaceAndThatInterfacesDeviceType)
{
    auto loopback = NetworkInterfaces::interfaceWithAddress("127.0.0.1");
    ASSERT_TRUE(loopback);
    EXPECT_EQ(NetworkInterfaces::interfaceWithAddress("203.0.113.77"), std::nullopt);
    EXPECT_EQ(NetworkInterfaces::interfaceWithAddress(""), std::nullopt);

    FakeSysClassNet sys;
    sys.add(*loopback, "DEVTYPE=wwan\n");
    EXPECT_TRUE(NetworkInterfaces::isCellularAddress("127.0.0.1", sys.path()));
    EXPECT_FALSE(NetworkInterfaces::isCellularAddress("203.0.113.77", sys.path()));
    FakeSysClassNet plain;
    plain.add(*loopback, "INTERFACE=lo\n");
    EXPECT_FALSE(NetworkInterfaces::isCellularAddress("127.0.0.1", plain.path()));
}
