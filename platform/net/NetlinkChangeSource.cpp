#include "platform/net/NetlinkChangeSource.h"

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>

namespace zentari::platform {

namespace {

constexpr unsigned kWatchedGroups =
    RTMGRP_LINK | RTMGRP_IPV4_IFADDR | RTMGRP_IPV6_IFADDR | RTMGRP_IPV4_ROUTE | RTMGRP_IPV6_ROUTE;

enum class Drained { Nothing, Messages, Broken };

// Reads everything the socket holds. An overrun (ENOBUFS) lost messages, which is a change too.
Drained drain(int routeSocket)
{
    std::array<char, 16384> buffer;
    Drained result = Drained::Nothing;
    for (;;) {
        const ssize_t got = recv(routeSocket, buffer.data(), buffer.size(), MSG_DONTWAIT);
        if (got > 0 || (got < 0 && errno == ENOBUFS))
            result = Drained::Messages;
        else if (got < 0 && errno == EINTR)
            continue;
        else if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return result;
        else
            return Drained::Broken;
    }
}

void tell(const NetworkChangeSource::Listener& listener)
{
    try {
        listener();
    } catch (...) {
        // A listener's failure must not end the watch or leave this thread.
    }
}

}  // namespace

NetlinkChangeSource::~NetlinkChangeSource()
{
    stop();
}

bool NetlinkChangeSource::start(Listener listener)
{
    std::lock_guard lock(mutex_);
    stopWatching();
    const int routeSocket = openRouteSocket();
    if (routeSocket < 0)
        return false;
    const int wakeEvent = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeEvent < 0) {
        close(routeSocket);
        return false;
    }
    routeSocket_ = routeSocket;
    wakeEvent_ = wakeEvent;
    thread_ = std::thread([this, routeSocket, wakeEvent, listener = std::move(listener)] {
        watch(routeSocket, wakeEvent, listener);
    });
    return true;
}

void NetlinkChangeSource::stop()
{
    std::lock_guard lock(mutex_);
    stopWatching();
}

void NetlinkChangeSource::stopWatching()
{
    if (!thread_.joinable())
        return;
    const uint64_t one = 1;
    while (write(wakeEvent_, &one, sizeof one) < 0 && errno == EINTR) {
    }
    thread_.join();
    close(routeSocket_);
    close(wakeEvent_);
    routeSocket_ = wakeEvent_ = -1;
}

int NetlinkChangeSource::openRouteSocket()
{
    const int fd = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE);
    if (fd < 0)
        return -1;
    sockaddr_nl address{};
    address.nl_family = AF_NETLINK;
    address.nl_groups = kWatchedGroups;
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

void NetlinkChangeSource::watch(int routeSocket, int wakeEvent, Listener listener)
{
    pthread_setname_np(pthread_self(), "zt.reachability");
    std::array<pollfd, 2> watched{{{routeSocket, POLLIN, 0}, {wakeEvent, POLLIN, 0}}};
    for (;;) {
        if (poll(watched.data(), watched.size(), -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (watched[1].revents != 0)
            return;
        switch (drain(routeSocket)) {
        case Drained::Nothing:
            break;
        case Drained::Messages:
            tell(listener);
            break;
        case Drained::Broken:
            return;
        }
    }
}

}  // namespace zentari::platform
