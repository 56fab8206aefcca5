#pragma once

#include <atomic>
#include <cstddef>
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

namespace zentari::platform {

// The wire side of one WebSocketClient: one RFC 6455 connection on Boost.Beast. Every operation may
// be called from any thread; the work runs on the I/O context, one connection's steps at a time.
// Events go to the sink from the I/O thread, in wire order, and end with exactly one terminal event;
// the sink must only hand them on.
class WebSocketConnection {
public:
    using EventSink = std::function<void(WebSocketEvent)>;

    static std::shared_ptr<WebSocketConnection> make(boost::asio::io_context& io, Url url, WebSocketOptions options, EventSink sink);
    virtual ~WebSocketConnection() = default;

    enum class SendResult { Queued, NotOpen, Full };

    WebSocketReadyState readyState() const { return state_.load(); }
    // Bytes of the messages taken and not yet written, the one being written included.
    std::size_t bufferedAmount() const { return buffered_.load(); }
    // Reading waits for the delegate queue to take the messages already received.
    bool readingPaused() const { return readPaused_.load(); }
    // Bytes the kernel holds for the peer that it has not acknowledged yet.
    std::size_t unacknowledgedBytes() const;
    // A ping asked for has not been written yet.
    bool pingPending() const { return pingsWritten_.load() < pingsRequested_.load(); }

    // Connects once; later calls do nothing.
    virtual void start() = 0;
    // Queues one message unless the connection is not open or the buffered limit is reached; the
    // caller has checked its size. After a Full refusal a Drained event follows once there is room.
    virtual SendResult send(Value message) = 0;
    virtual void ping() = 0;
    virtual void close(uint16_t code, std::string reason) = 0;
    // Tears the connection down at once and reports nothing more.
    virtual void abandon() = 0;
    // The delegate queue has handled a received message of this many bytes.
    virtual void messageDelivered(std::size_t bytes) = 0;

protected:
    // Moves to Closing unless the connection already closes; true when it did.
    bool beginClosing();
    bool claimStart();

    std::atomic<WebSocketReadyState> state_{WebSocketReadyState::Connecting};
    std::atomic<bool> started_{false};
    std::atomic<std::size_t> buffered_{0};
    std::atomic<std::size_t> undelivered_{0};
    std::atomic<bool> readPaused_{false};
    // The TCP socket while connected; -1 before and after.
    std::atomic<int> nativeSocket_{-1};
    std::atomic<uint64_t> pingsRequested_{0};
    std::atomic<uint64_t> pingsWritten_{0};
};

}  // namespace zentari::platform
