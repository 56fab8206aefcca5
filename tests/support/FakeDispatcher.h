#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "platform/values/Value.h"

namespace zt::test {

// The WebSocket side of the fake service: a Beast WebSocket server on 127.0.0.1 with a port of its
// own, plain or with TLS. It records every upgrade request and every frame that arrives, with the time
// it came, and plays the scripted peer: it refuses upgrades with a status, sends messages, closes with
// any code, drops TCP, or stops reading (and with it answering pings). Its own thread does the I/O;
// every call may come from the test's thread.
class FakeDispatcher {
public:
    struct TlsIdentity {
        std::string certificateFile;
        std::string privateKeyFile;
    };

    struct UpgradeRequest {
        // The request target: path and query exactly as on the request line.
        std::string target;
        std::vector<std::pair<std::string, std::string>> headers;
        // The first header of that name, whatever its case.
        std::optional<std::string> header(std::string_view name) const;
    };

    struct Frame {
        enum class Kind { Binary, Text, Ping, Close };
        Kind kind;
        // Which connection it came on, counting accepted upgrades from 0.
        std::size_t connection;
        // The message, the ping's payload, or the close frame's reason.
        zentari::platform::Bytes payload;
        uint16_t closeCode = 0;
        std::chrono::steady_clock::time_point receivedAt;

        std::string text() const { return std::string(payload.begin(), payload.end()); }
    };

    FakeDispatcher();
    explicit FakeDispatcher(TlsIdentity identity);
    ~FakeDispatcher();
    FakeDispatcher(const FakeDispatcher&) = delete;
    FakeDispatcher& operator=(const FakeDispatcher&) = delete;

    uint16_t port() const { return port_; }
    // "ws://host:port" or "wss://host:port", without a trailing slash.
    std::string url(const std::string& host = "127.0.0.1") const;

    // From now on, answers upgrade requests with this HTTP status instead of accepting; 0 accepts again.
    void refuseUpgrades(unsigned status);
    // Decides each upgrade request that refuseUpgrades lets through: the HTTP status to refuse it
    // with, or 0 to accept. Runs on the I/O thread.
    using UpgradeCheck = std::function<unsigned(const UpgradeRequest&)>;
    void setUpgradeCheck(UpgradeCheck check);

    // On the connection accepted last:
    void sendBinary(zentari::platform::Bytes data);
    void sendText(std::string text);
    void close(uint16_t code, std::string reason);
    // Closes the TCP connection without a closing handshake.
    void dropConnection();
    // Reads nothing more: frames stay unread and pings unanswered.
    void stopReading();
    // Reads nothing until resumeReading; what the client writes meanwhile waits in TCP.
    void pauseReading();
    void resumeReading();
    // Reads at most `bytes` at a time, each read after `delay`: a slow link.
    void throttleReading(std::size_t bytes, std::chrono::milliseconds delay);

    std::vector<UpgradeRequest> upgradeRequests() const;
    std::vector<Frame> frames() const;
    std::vector<Frame> frames(Frame::Kind kind) const;
    // Upgrades the fake has accepted, each counted before its answer goes out.
    std::size_t acceptedConnections() const;
    // Messages (binary or text) the fake has written whole, over all connections.
    std::size_t messagesWritten() const;
    // Connections whose TCP connection has ended, however it ended.
    std::size_t endedConnections() const;

    // Waits until the condition holds, re-checking whenever something is recorded; false when it
    // still fails after the timeout.
    bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

private:
    class Connection;
    template <bool Secure>
    class ServerConnection;
    struct Engine;

    void listen();
    void accept();
    void record(const std::function<void()>& change);
    void onCurrentConnection(std::function<void(Connection&)> action);

    std::unique_ptr<Engine> engine_;
    uint16_t port_ = 0;
    bool secure_ = false;

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    uint64_t version_ = 0;
    unsigned refusalStatus_ = 0;
    UpgradeCheck upgradeCheck_;
    std::vector<UpgradeRequest> upgrades_;
    std::vector<Frame> frames_;
    std::size_t accepted_ = 0;
    std::size_t ended_ = 0;
    std::size_t written_ = 0;

    std::thread thread_;
};

}  // namespace zt::test
