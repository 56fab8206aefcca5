#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "Core/Networking/WebSocket/ZTPingPongState.h"
#include "Core/Networking/WebSocket/ZTWebSocketServiceDelegate.h"
#include "platform/dispatch/DispatchClock.h"
#include "platform/websocket/WebSocketClient.h"

namespace zentari::platform {
class DispatchQueue;
class DispatchTimer;
}  // namespace zentari::platform

// Holds the WebSocket to the dispatcher: opens a client, forwards what arrives to its delegate,
// sends frames, and pings the peer every interval, closing a connection whose peer did not answer
// the previous ping. Everything it hears runs on its serial queue "com.zentari.websocket".
class ZTWebSocketService : public std::enable_shared_from_this<ZTWebSocketService> {
public:
    // Sent on the wire for a pong timeout (101 is no valid close code); the delegate hears 101.
    static constexpr uint16_t kPongTimeoutWireCode = 4000;
    static constexpr int64_t kPongTimeoutCode = 101;

    struct Options {
        zentari::platform::DispatchClock::Duration pingInterval = std::chrono::seconds(4);
        // The clock of the ping timer; the queue's when empty.
        std::shared_ptr<zentari::platform::DispatchClock> clock;
    };

    static std::shared_ptr<ZTWebSocketService> make();
    static std::shared_ptr<ZTWebSocketService> make(Options options);

    void setDelegate(std::weak_ptr<ZTWebSocketServiceDelegate> delegate);
    // Makes the client the current connection and opens it; returns the connection's number, which
    // every delegate call about it carries. An earlier connection still closing is kept until it ends.
    uint64_t openWithSocket(std::shared_ptr<zentari::platform::WebSocketClient> socket);
    // The current client exists and is connecting or open.
    bool isOpened() const;
    // The client of the latest openWithSocket while its connection lasts.
    std::shared_ptr<zentari::platform::WebSocketClient> currentClient() const;
    // Bytes the current client took and has not written yet.
    size_t bufferedAmount() const;
    // Whether the current client took the frame; a refusal is logged "Send failed: %@". A frame taken
    // is written or comes back through webSocketServiceDidReturnUnsentFrames.
    bool sendData(const zentari::platform::Bytes& data);
    // Stops the ping cycle and closes the current client normally (1000).
    void close();

    // Clears the pong state of an earlier connection, so that a ping tick that raced its close
    // cannot end the new connection at its first tick.
    void startPingPong();
    void stopPingPong();
    void sendPing();

    const std::shared_ptr<zentari::platform::DispatchQueue>& callbackQueue() const { return callbackQueue_; }
    int32_t pongState() const { return pongState_.currentState(); }

    struct Passkey {};
    ZTWebSocketService(Passkey, Options options);

private:
    class ClientListener;
    struct Connection {
        std::shared_ptr<zentari::platform::WebSocketClient> client;
        std::shared_ptr<ClientListener> listener;
        bool pongTimedOut = false;
    };

    void clientOpened(uint64_t connection);
    void clientReceived(uint64_t connection, const zentari::platform::Value& message);
    void clientPonged(uint64_t connection);
    void clientDrained(uint64_t connection);
    void clientReturnedUnsent(uint64_t connection, const std::vector<zentari::platform::Value>& messages);
    void clientFailed(uint64_t connection, const zentari::platform::Error& error);
    void clientClosed(uint64_t connection, uint16_t code, const std::string& reason, bool wasClean);
    // Forgets a connection that ended; true when it was the current one.
    bool connectionEnded(uint64_t connection, bool* pongTimedOut = nullptr);
    std::shared_ptr<ZTWebSocketServiceDelegate> delegate() const;

    const Options options_;
    const std::shared_ptr<zentari::platform::DispatchQueue> callbackQueue_;
    ZTPingPongState pongState_;
    mutable std::recursive_mutex mutex_;
    std::weak_ptr<ZTWebSocketServiceDelegate> delegate_;
    std::map<uint64_t, Connection> connections_;
    uint64_t current_ = 0;
    std::shared_ptr<zentari::platform::DispatchTimer> pingTimer_;
};
