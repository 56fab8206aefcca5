#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Core/Networking/Session/SessionController/ZTReachability.h"
#include "Core/Networking/Session/SessionController/ZTSessionConnectionControllerDelegate.h"
#include "Core/Networking/Session/SessionStarter/ZTSessionStarter.h"
#include "Core/Networking/WebSocket/ZTWebSocketBuilder.h"
#include "platform/dispatch/DispatchQueue.h"

namespace zt::test {

// A session API that answers only when the test says so.
class FakeSessionStarter : public ZTSessionStarter {
public:
    FakeSessionStarter() : ZTSessionStarter(std::make_shared<ZTSessionHeaderBuilder>(), *zentari::platform::Url::parse("https://api.test")) {}

    void startSessionWithRequest(const ZTStartSessionRequest& request, Completion completion) override
    {
        std::lock_guard lock(mutex_);
        requests_.push_back(request);
        completions_.push_back(std::move(completion));
    }
    void updateMetadata(const zentari::platform::Map& metadata, const std::string& sessionToken) override
    {
        std::lock_guard lock(mutex_);
        metadataUpdates_.emplace_back(metadata, sessionToken);
    }

    size_t startCount() const
    {
        std::lock_guard lock(mutex_);
        return requests_.size();
    }
    ZTStartSessionRequest request(size_t index) const
    {
        std::lock_guard lock(mutex_);
        return requests_.at(index);
    }
    std::vector<std::pair<zentari::platform::Map, std::string>> metadataUpdates() const
    {
        std::lock_guard lock(mutex_);
        return metadataUpdates_;
    }
    // Answers start call number `index`.
    void answer(size_t index, std::shared_ptr<ZTStartSessionResponse> response, std::optional<zentari::platform::Error> error = std::nullopt)
    {
        Completion completion;
        {
            std::lock_guard lock(mutex_);
            completion = completions_.at(index);
        }
        completion(std::move(response), std::move(error));
    }
    void answerLast(std::shared_ptr<ZTStartSessionResponse> response, std::optional<zentari::platform::Error> error = std::nullopt)
    {
        answer(startCount() - 1, std::move(response), std::move(error));
    }

private:
    mutable std::mutex mutex_;
    std::vector<ZTStartSessionRequest> requests_;
    std::vector<Completion> completions_;
    std::vector<std::pair<zentari::platform::Map, std::string>> metadataUpdates_;
};

// Reachability the test switches; a wait reports only when the test calls report().
class FakeReachability : public ZTReachability {
public:
    bool reachableNow() override { return reachable.load(); }
    bool start(std::shared_ptr<zentari::platform::DispatchQueue> queue, Callback callback) override
    {
        std::lock_guard lock(mutex_);
        queue_ = std::move(queue);
        callback_ = std::move(callback);
        ++starts;
        return true;
    }
    void stop() override
    {
        std::lock_guard lock(mutex_);
        callback_ = nullptr;
        ++stops;
    }
    bool isWatching() const
    {
        std::lock_guard lock(mutex_);
        return callback_ != nullptr;
    }
    // Reports a level on the queue the wait was started with, and returns when it was handled.
    void report(bool level)
    {
        std::shared_ptr<zentari::platform::DispatchQueue> queue;
        Callback callback;
        {
            std::lock_guard lock(mutex_);
            queue = queue_;
            callback = callback_;
        }
        if (queue && callback)
            queue->sync([&] { callback(level); });
    }

    std::atomic<bool> reachable{true};
    std::atomic<int> starts{0};
    std::atomic<int> stops{0};

private:
    mutable std::mutex mutex_;
    std::shared_ptr<zentari::platform::DispatchQueue> queue_;
    Callback callback_;
};

// A TCP listener that never accepts: a WebSocket to it stays connecting, so the test plays the
// service's events itself.
class SilentListener {
public:
    SilentListener()
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(fd_, 64);
        socklen_t length = sizeof address;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
    }
    ~SilentListener() { ::close(fd_); }
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;
    uint16_t port() const { return port_; }

private:
    int fd_ = -1;
    uint16_t port_ = 0;
};

// Builds clients to the silent listener and counts them: the n-th built is the service's connection n.
class CountingSocketBuilder : public ZTWebSocketBuilder {
public:
    explicit CountingSocketBuilder(uint16_t port) : ZTWebSocketBuilder(std::make_shared<ZTSessionHeaderBuilder>()), port_(port) {}

    std::shared_ptr<zentari::platform::WebSocketClient> socketFromResponse(const ZTStartSessionResponse& response, const ZTInstallationInfo&,
                                                                  zentari::platform::Error* error) const override
    {
        if (!response.dispatcherAddress) {
            if (error)
                *error = zentari::platform::Error("kZTWebSocketDomain", -1, "No dispatcher");
            return nullptr;
        }
        ++built;
        return zentari::platform::WebSocketClient::make(*zentari::platform::Url::parse("ws://127.0.0.1:" + std::to_string(port_) + "/create"));
    }

    mutable std::atomic<uint64_t> built{0};

private:
    uint16_t port_;
};

// The gateway's side: what the controller told it, in order.
class RecordingGateway : public ZTSessionConnectionControllerDelegate {
public:
    void sessionControllerDidOpenConnection(ZTSessionConnectionControllerProtocol&) override { record("open"); }
    void sessionControllerDidRestoreConnection(ZTSessionConnectionControllerProtocol&) override { record("restore"); }
    void sessionControllerDidCloseConnection(ZTSessionConnectionControllerProtocol&) override { record("close"); }
    void sessionController(ZTSessionConnectionControllerProtocol&, const zentari::platform::Value&) override { record("message"); }

    std::vector<std::string> events() const
    {
        std::lock_guard lock(mutex_);
        return events_;
    }
    void record(std::string event)
    {
        std::lock_guard lock(mutex_);
        events_.push_back(std::move(event));
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> events_;
};

}  // namespace zt::test
