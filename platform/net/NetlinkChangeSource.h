#pragma once

#include <mutex>
#include <thread>

#include "platform/net/NetworkChangeSource.h"

namespace zentari::platform {

// Watches the kernel's routing messages (link, IPv4/IPv6 address and route changes) on a netlink
// socket, from a thread of its own. Each burst of messages read in one go is one change.
class NetlinkChangeSource : public NetworkChangeSource {
public:
    NetlinkChangeSource() = default;
    ~NetlinkChangeSource() override;
    NetlinkChangeSource(const NetlinkChangeSource&) = delete;
    NetlinkChangeSource& operator=(const NetlinkChangeSource&) = delete;

    // A second start while watching keeps watching with the new listener.
    bool start(Listener listener) override;
    void stop() override;

private:
    void stopWatching();
    static int openRouteSocket();
    void watch(int routeSocket, int wakeEvent, Listener listener);

    std::mutex mutex_;
    std::thread thread_;
    int routeSocket_ = -1;
    int wakeEvent_ = -1;
};

}  // namespace zentari::platform
