#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "tests/support/FakeDispatcher.h"
#include "tests/support/FakeHttpService.h"
#include "tests/support/WireFrameDecoder.h"

namespace zt::test {

// The whole fake service a host talks to: the session API on a FakeHttpService and the dispatcher on
// a FakeDispatcher, both on 127.0.0.1. A start-session call gets a fresh connection token, and only
// that token opens the socket. Once a socket is open it asks the host for its environment
// ("environment.get-env-info") and watches for the three things a demo run must show: the socket
// open, an "environment.env-info-updated" event in a batch, and the answer to its request. Every step
// is reported as one readable line to the output.
class FakeService {
public:
    using Output = std::function<void(const std::string& line)>;
    struct Options {
        // Port of the session API; 0 picks a free one. The dispatcher always gets a free one.
        uint16_t port = 0;
        // Certificate and key for both servers (the session API then answers on "https://localhost").
        std::optional<FakeHttpService::Tls> tls;
        // Off, the service prints no line of its own per frame; a frame observer tells them instead.
        bool describeFrames = true;
        // Off, the service sends no request of its own when a socket opens.
        bool askEnvironment = true;
    };
    // Sees every binary frame with its decoded form (null when it did not decode), on the watcher.
    using FrameObserver = std::function<void(const FakeDispatcher::Frame& frame, const WireFrameDecoder::Frame* decoded)>;

    explicit FakeService(Options options);
    ~FakeService();
    FakeService(const FakeService&) = delete;
    FakeService& operator=(const FakeService&) = delete;

    // Receives every line from now on; called from the servers' threads and the watcher, one call at a time.
    void setOutput(Output output);

    // Set before the host connects: the observer runs on the watcher's thread, one frame at a time.
    void setFrameObserver(FrameObserver observer);
    // Answers the host's own HTTP requests, those that are not calls of the session API.
    void setHostResponder(FakeHttpService::Responder responder);
    // A binary frame to the connection opened last.
    void send(zentari::platform::Bytes frame) { dispatcher_->sendBinary(std::move(frame)); }
    // Whether the connection opened last has ended (for instance, the host stopped the session).
    bool socketEnded() const { return socketOpened_ && dispatcher_->endedConnections() >= dispatcher_->acceptedConnections(); }

    std::string baseUrl() const { return http_.baseUrl(); }
    std::string dispatcherAddress() const;

    bool socketOpened() const { return socketOpened_; }
    bool environmentEventSeen() const { return environmentEventSeen_; }
    bool responseSeen() const { return responseSeen_; }
    bool demoComplete() const { return socketOpened_ && environmentEventSeen_ && responseSeen_; }
    // What a demo run still lacks, comma-separated; empty when it is complete.
    std::string missing() const;

    // The number of the request the service sends once a socket opens.
    static constexpr uint64_t kEnvironmentRequestNumber = 1;

private:
    FakeHttpAnswer answer(const FakeHttpRequest& request);
    FakeHttpAnswer startSession();
    void print(const std::string& line);
    void watch();
    void onSocketOpened();
    void onFrame(const FakeDispatcher::Frame& frame);
    void onBatch(const WireFrameDecoder::Frame& frame);
    void onResponse(const WireFrameDecoder::Frame& frame);
    void noteEnvironmentEvent(const WireFrameDecoder::Frame& frame);
    void noteEnvironmentAnswer(const WireFrameDecoder::Frame& frame);
    FakeHttpService::Responder hostResponder();
    void observe(const FakeDispatcher::Frame& frame, const WireFrameDecoder::Frame* decoded);

    Options options_;
    FakeHttpService http_;
    std::unique_ptr<FakeDispatcher> dispatcher_;
    WireFrameDecoder decoder_;

    std::mutex outputMutex_;
    Output output_;
    std::mutex observerMutex_;
    FrameObserver frameObserver_;
    FakeHttpService::Responder hostResponder_;
    std::mutex sessionMutex_;
    std::string connectionToken_;
    int64_t sessionId_ = 0;

    std::atomic<bool> socketOpened_{false};
    std::atomic<bool> environmentEventSeen_{false};
    std::atomic<bool> responseSeen_{false};
    std::atomic<bool> stopping_{false};
    std::thread watcher_;
};

}  // namespace zt::test
