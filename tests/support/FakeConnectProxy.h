#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zt::test {

// An HTTP proxy on 127.0.0.1 that serves CONNECT only: it records each request's target, opens a
// tunnel to it and relays bytes both ways, or refuses with a scripted status.
class FakeConnectProxy {
public:
    FakeConnectProxy();
    ~FakeConnectProxy();
    FakeConnectProxy(const FakeConnectProxy&) = delete;
    FakeConnectProxy& operator=(const FakeConnectProxy&) = delete;

    uint16_t port() const { return port_; }
    // "http://127.0.0.1:port", the form proxy variables take.
    std::string url() const;

    // Answers CONNECT requests from now on with this status; 0 tunnels again.
    void refuseTunnels(unsigned status);
    // The "host:port" of every CONNECT request so far.
    std::vector<std::string> requestedTargets() const;

private:
    class Tunnel;
    struct Engine;

    void accept();
    unsigned refusalStatus() const;
    void recordTarget(const std::string& target);

    std::unique_ptr<Engine> engine_;
    uint16_t port_ = 0;
    mutable std::mutex mutex_;
    unsigned refusalStatus_ = 0;
    std::vector<std::string> targets_;
    std::thread thread_;
};

}  // namespace zt::test
