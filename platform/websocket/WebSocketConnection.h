#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <boost/asio/io_context.hpp>

#include "platform/values/Url.h"
#include "platform/values/Value.h"
#include "platform/websocket/WebSocketEvent.h"
#include "platform/websocket/WebSocketOptions.h"
#include "platform/websocket/WebSocketReadyState.h"

namespace platform {

// The wire side of one WebSocketClient: one RFC 6455 connection on Boost.Beast. Every operation may
// be called from any thread; the work runs on the I/O context, one connection's steps at a time.
// Events go to the sink from the I/O thread, in wire order, and end with exactly one terminal event;
// the sink must only hand them on.
class WebSocketConnection {
public:
    using EventSink = std::function<void(WebSocketEvent)>;

    static std::shared_ptr<WebSocketConnection> make(boost::asio::io_context& io, Url url, WebSocketOptions options, EventSink sink);
    virtual ~WebSocketConnection() = default;

    WebSocketReadyState readyState() const { return state_.load(); }

    // Connects once; later calls do nothing.
    virtual void start() = 0;
    // Queue one message; the caller has checked that the connection is open and the size allowed.
    virtual void send(Value message) = 0;
    virtual void ping() = 0;
    virtual void close(uint16_t code, std::string reason) = 0;
    // Tears the connection down at once and reports nothing more.
    virtual void abandon() = 0;

protected:
    // Moves to Closing unless the connection already closes; true when it did.
    bool beginClosing();
    bool claimStart();

    std::atomic<WebSocketReadyState> state_{WebSocketReadyState::Connecting};
    std::atomic<bool> started_{false};
};

}  // namespace platform
