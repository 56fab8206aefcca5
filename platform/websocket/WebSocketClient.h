#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "platform/values/Error.h"
#include "platform/values/Url.h"
#include "platform/values/Value.h"
#include "platform/websocket/WebSocketClientDelegate.h"
#include "platform/websocket/WebSocketError.h"
#include "platform/websocket/WebSocketOptions.h"
#include "platform/websocket/WebSocketReadyState.h"

namespace zentari::platform {

class DispatchQueue;
class WebSocketConnection;
struct WebSocketEvent;

// A WebSocket (RFC 6455) client for one connection to a ws:// or wss:// URL. Every call returns at
// once and never throws; what happens on the wire reaches the delegate on the delegate queue. TLS
// verifies the peer against the system's trust (plus the options' CA file) and its host name, and
// sends the host name (SNI). When a proxy applies to the URL, the connection goes through an HTTP
// CONNECT tunnel.
//
// Dropping the last reference to the client tears its connection down and silences its callbacks.
class WebSocketClient : public std::enable_shared_from_this<WebSocketClient> {
    struct Passkey {};

public:
    static constexpr uint16_t kNormalClosure = 1000;

    static std::shared_ptr<WebSocketClient> make(Url url, WebSocketOptions options = {});
    WebSocketClient(Passkey, Url url, WebSocketOptions options);
    ~WebSocketClient();
    WebSocketClient(const WebSocketClient&) = delete;
    WebSocketClient& operator=(const WebSocketClient&) = delete;

    const Url& url() const { return url_; }
    const WebSocketOptions& options() const { return options_; }

    // The delegate is held weakly. Both may be set at any time; callbacks read them when they run.
    void setDelegate(std::weak_ptr<WebSocketClientDelegate> delegate);
    // The serial queue of every callback; without one, `open` makes a queue of the client's own.
    void setDelegateQueue(std::shared_ptr<DispatchQueue> queue);

    // Starts connecting; only the first call does anything.
    void open();
    // Connecting until the upgrade succeeds, Closing from `close` (or the peer's close frame) on,
    // Closed once the connection has ended.
    WebSocketReadyState readyState() const;

    // Queues one binary or text message. False, with the reason in `error`, when the connection is
    // not open, the message is larger than the options' maximum, or more than the options' buffered
    // amount already waits to be written (the delegate then hears webSocketDidDrain once there is
    // room). A message taken is written, or handed back by webSocketDidReturnUnsentMessages.
    bool send(Bytes data, Error* error = nullptr);
    bool sendText(std::string text, Error* error = nullptr);
    // Bytes taken by send and not yet written.
    std::size_t bufferedAmount() const;
    // Messages or a ping wait to be written, or bytes written wait in TCP for the peer's acknowledgement.
    bool writeInProgress() const;
    // Reading waits until the delegate queue has handled enough of what was received.
    bool readingPaused() const;

    // Queues a ping without payload; false when the connection is not open.
    bool sendPing(Error* error = nullptr);

    // Closes with 1000 and no reason.
    void close();
    // Sends a close frame with this code and reason (cut to 123 bytes) after the messages queued
    // before it, and ends the connection when the peer answers or the options' close timeout passes.
    // Before the upgrade has succeeded, it abandons the attempt. The delegate then hears this code
    // and reason; the caller decides what it reports further.
    void close(uint16_t code, std::string reason);

private:
    bool acceptsMessage(std::size_t size, Error* error) const;
    bool enqueue(Value message, Error* error);
    void messageHandled(const WebSocketEvent& event);
    void deliver(WebSocketEvent event);
    void dispatch(const WebSocketEvent& event);

    const Url url_;
    const WebSocketOptions options_;
    std::shared_ptr<WebSocketConnection> connection_;

    mutable std::mutex mutex_;
    std::weak_ptr<WebSocketClientDelegate> delegate_;
    std::shared_ptr<DispatchQueue> queue_;
};

}  // namespace zentari::platform
