#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "Core/Networking/Session/SessionController/ZTControlEvent.h"
#include "Core/Networking/Session/SessionController/ZTReachability.h"
#include "Core/Networking/Session/SessionController/ZTRetryScheduler.h"
#include "Core/Networking/Session/SessionController/ZTSessionConnectionControllerProtocol.h"
#include "Core/Networking/Session/SessionController/ZTSessionSnapshot.h"
#include "Core/Networking/Session/SessionStarter/ZTSessionStarter.h"
#include "Core/Networking/Session/SessionStarter/ZTStartSessionRequest.h"
#include "Core/Networking/WebSocket/ZTWebSocketBuilder.h"
#include "Core/Networking/WebSocket/ZTWebSocketService.h"
#include "Core/Networking/WebSocket/ZTWebSocketServiceDelegate.h"
#include "Core/Utilities/ZTAtomicSharedPointer.h"
#include "platform/dispatch/DispatchClock.h"
#include "platform/dispatch/DispatchWorkItem.h"

namespace zentari::platform {
class DispatchQueue;
}

// Owns the connection to the service: starts a session with the session API, opens the WebSocket at
// the dispatcher it names, tells the gateway (its delegate) of opens, restores, closes and messages,
// and after each failure gives up, reports a rejected configuration, or tries again after a back-off
// or once the API host is reachable again.
//
// Each start makes a new generation; answers, socket events and retries of an older generation are
// ignored, so at most one session is being set up and at most one retry is pending. The delegate, the
// control-event callback and the session starter are never called under the controller's lock.
class ZTSessionConnectionController final : public ZTSessionConnectionControllerProtocol,
                                            public ZTWebSocketServiceDelegate,
                                            public std::enable_shared_from_this<ZTSessionConnectionController> {
public:
    using ControlEventCallback = std::function<void(ZTControlEvent)>;

    enum class State { Idle, Requesting, Connecting, Open, WaitingForBackOff, WaitingForReachability };

    struct Options {
        // The clock of the retry queue "zentari.sdk.sessionQueue"; the steady clock when empty.
        std::shared_ptr<zentari::platform::DispatchClock> retryClock;
        // Seeds the back-off jitter; a random device when empty.
        std::optional<uint64_t> randomSeed;
        // Makes the WebSocket client of an answer; one with the default headers when empty.
        std::shared_ptr<ZTWebSocketBuilder> socketBuilder;
    };

    static std::shared_ptr<ZTSessionConnectionController> make(std::shared_ptr<ZTSessionStarter> sessionStarter,
                                                               std::shared_ptr<ZTWebSocketService> webSocketService,
                                                               std::shared_ptr<ZTReachability> reachability,
                                                               Options options = {});

    // For the facade.
    void assignRequest(ZTStartSessionRequest request);
    void setControlEventCallback(ControlEventCallback callback);
    // Starts a session when nothing is under way (no session call, socket or pending retry).
    void start();
    // Cancels a pending retry, closes the socket, clears the connection token; the session is
    // unavailable at once. The gateway still hears the close of that socket.
    void stop();
    // Closes the current socket, if any, and starts a new session with the kept request.
    void restartSession();
    void updateSessionMetadata(zentari::platform::Map metadata);
    zentari::platform::Map sessionMetadata() const;
    // The endpoint, token and key are read from the snapshot, so they never wait for the controller.
    std::optional<zentari::platform::Url> sessionEndpoint() const;
    std::optional<std::string> token() const;
    std::optional<std::string> apiKey() const;
    // The key, token and endpoint as of the last change; never null.
    std::shared_ptr<const ZTSessionSnapshot> sessionSnapshot() const { return snapshot_.load(); }
    std::optional<zentari::platform::Url> sessionPublicURL() const;
    State state() const;

    // For the gateway.
    bool sessionAvailable() const override;
    bool sessionRequiresCompression() const override { return true; }
    int64_t sessionID() const override;
    bool sendData(std::shared_ptr<const zentari::platform::Bytes> data) override;
    void setDelegate(std::shared_ptr<ZTSessionConnectionControllerDelegate> delegate) override;
    std::shared_ptr<ZTSessionConnectionControllerDelegate> delegate() const override;
    size_t unsentBytes() const override;

    // From the WebSocket service.
    void webSocketServiceDidOpenConnection(ZTWebSocketService& service, uint64_t connection) override;
    void webSocketServiceDidReceiveMessage(ZTWebSocketService& service, uint64_t connection, const zentari::platform::Value& message) override;
    void webSocketServiceDidFailWithError(ZTWebSocketService& service, uint64_t connection, const zentari::platform::Error& error) override;
    void webSocketServiceDidCloseWithError(ZTWebSocketService& service, uint64_t connection, const zentari::platform::Error& error) override;
    void webSocketServiceDidDrain(ZTWebSocketService& service, uint64_t connection) override;
    // Of any socket, also one of an earlier session: the frames are the gateway's to keep.
    void webSocketServiceDidReturnUnsentFrames(ZTWebSocketService& service, uint64_t connection,
                                               const std::vector<zentari::platform::Bytes>& frames) override;

    const std::shared_ptr<ZTWebSocketService>& webSocketService() const { return webSocketService_; }

    // 1 for a configuration the session API rejected, else 0.
    static ZTControlEvent eventFromError(const std::optional<zentari::platform::Error>& error);
    // While the API host is reachable: whether this failure is worth another attempt.
    static bool shouldRetryAfterError(const std::optional<zentari::platform::Error>& error);

    struct Passkey {};
    ZTSessionConnectionController(Passkey, std::shared_ptr<ZTSessionStarter> sessionStarter,
                                  std::shared_ptr<ZTWebSocketService> webSocketService,
                                  std::shared_ptr<ZTReachability> reachability, Options options);

private:
    // What a socket event means to the controller.
    enum class SocketEnd { Ignored, StoppedSocket, Failure };

    // Moves to Requesting under a new generation; the caller sends the returned request, unlocked.
    std::optional<ZTStartSessionRequest> beginSessionLocked();
    void sendStartSession(ZTStartSessionRequest request, uint64_t generation);
    void handleStartAnswer(uint64_t generation, std::shared_ptr<ZTStartSessionResponse> response,
                           std::optional<zentari::platform::Error> error);
    // Leaves the current generation: cancels a back-off, forgets the socket (closing it); true when a
    // reachability wait is to be stopped.
    bool abandonGenerationLocked();
    // Replaces the snapshot with what the session request now says; under the lock, so that
    // snapshots are published in the order of the changes.
    void publishSnapshotLocked();
    // Also gives the generation the end belongs to.
    SocketEnd socketEnded(uint64_t connection, uint64_t& generation);
    void attemptConnectionRetryAfterError(uint64_t generation, const std::optional<zentari::platform::Error>& error);
    void waitForReachability(uint64_t generation);
    void backOffFired(uint64_t generation);
    void reachabilityChanged(uint64_t generation, bool reachable);
    void notifyClose();
    void deliverControlEvent(ZTControlEvent event);

    const std::shared_ptr<ZTSessionStarter> sessionStarter_;
    const std::shared_ptr<ZTWebSocketService> webSocketService_;
    const std::shared_ptr<ZTReachability> reachability_;
    const std::shared_ptr<ZTWebSocketBuilder> socketBuilder_;
    const std::shared_ptr<zentari::platform::DispatchQueue> retryQueue_;
    ZTRetryScheduler retryScheduler_;

    mutable std::mutex mutex_;
    std::atomic<bool> sessionStarted_{false};
    bool sessionWasRestored_ = false;
    bool needsMetadataUpdate_ = false;
    State state_ = State::Idle;
    uint64_t generation_ = 0;
    // The service's number of the socket of this generation; 0 when there is none.
    uint64_t connection_ = 0;
    // The socket that stop or a restart closed, whose close the gateway still hears.
    uint64_t closedConnection_ = 0;
    zentari::platform::DispatchWorkItem pendingBackOff_;
    std::optional<ZTStartSessionRequest> sessionRequest_;
    std::optional<zentari::platform::Url> sessionPublicURL_;
    std::shared_ptr<ZTSessionConnectionControllerDelegate> delegate_;
    ControlEventCallback controlEventCallback_;
    ZTAtomicSharedPointer<const ZTSessionSnapshot> snapshot_{std::make_shared<const ZTSessionSnapshot>()};
};
