/*
 * Fronts a WebSocketConnection that does its work on one process-wide I/O thread. Calls go
 * straight to the connection; its events come back through a sink that holds the client weakly.
 * deliver moves each event to the delegate queue, where dispatch calls the delegate and
 * messageHandled then credits the received bytes, so that paused reading can go on. The mutex
 * covers the delegate and the queue and is released before the delegate is called.
 */
#include "platform/websocket/WebSocketClient.h"

#include <openssl/ssl.h>

#include <atomic>
#include <boost/asio/post.hpp>
#include <chrono>
#include <cstdlib>
#include <future>

#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/IoContextThread.h"
#include "platform/websocket/WebSocketConnection.h"

namespace zentari::platform {

namespace {

// Set by webSocketIo before it registers parkAtExit, so the handler finds the thread.
std::atomic<IoContextThread*> runningIo{nullptr};

// At exit, the I/O thread must leave OpenSSL alone before OpenSSL's own exit handler frees its
// state: it finishes the handler at hand and then parks in one that never returns, until the
// process is gone. Bounded, so an exit never hangs on it.
void parkAtExit()
{
    IoContextThread* io = runningIo.load();
    // When exit runs on the I/O thread itself, the posted handler could not start while this
    // function waits for it.
    if (!io || io->runsInThisThread())
        return;
    // Shared with the handler because the wait below can time out and return while the handler is
    // still queued.
    auto parked = std::make_shared<std::promise<void>>();
    auto done = parked->get_future();
    boost::asio::post(io->context(), [parked] {
        parked->set_value();
        std::promise<void> never;
        never.get_future().wait();
    });
    done.wait_for(std::chrono::seconds(1));
}

// WebSocket I/O has a thread of its own, so TLS handshakes and large frames never delay the
// dispatch layer's timers. Made on first use and never torn down.
IoContextThread& webSocketIo()
{
    // The initialiser runs once even when several threads make their first client together. The
    // static is a plain pointer, so no destructor touches the thread at exit.
    static IoContextThread* io = [] {
        // Registers OpenSSL's exit handler now if nothing has yet, so that ours runs before it.
        OPENSSL_init_ssl(0, nullptr);
        auto* thread = new IoContextThread("zt-websocket");
        runningIo = thread;
        std::atexit(parkAtExit);
        return thread;
    }();
    return *io;
}

// Refusals share one code, so the description is what tells them apart.
Error refusal(const std::string& description)
{
    return WebSocketError::make(WebSocketError::kUnknown, description);
}

}  // namespace

// The connection is made here and not in the constructor, because a weak reference to the client
// exists only once a shared_ptr owns it. The weak capture also breaks the cycle of client,
// connection and sink.
std::shared_ptr<WebSocketClient> WebSocketClient::make(Url url, WebSocketOptions options)
{
    auto client = std::make_shared<WebSocketClient>(Passkey{}, std::move(url), std::move(options));
    std::weak_ptr<WebSocketClient> weakClient = client;
    client->connection_ = WebSocketConnection::make(webSocketIo().context(), client->url_, client->options_,
                                                    [weakClient](WebSocketEvent event) {
                                                        // For the length of deliver this may be the last
                                                        // reference, so the client's destructor can run on
                                                        // the I/O thread.
                                                        if (auto self = weakClient.lock())
                                                            self->deliver(std::move(event));
                                                    });
    return client;
}

WebSocketClient::WebSocketClient(Passkey, Url url, WebSocketOptions options) : url_(std::move(url)), options_(std::move(options)) {}

WebSocketClient::~WebSocketClient()
{
    // The pointer is still null if making the connection threw.
    if (connection_)
        connection_->abandon();
}

void WebSocketClient::setDelegate(std::weak_ptr<WebSocketClientDelegate> delegate)
{
    std::lock_guard lock(mutex_);
    delegate_ = std::move(delegate);
}

void WebSocketClient::setDelegateQueue(std::shared_ptr<DispatchQueue> queue)
{
    std::lock_guard lock(mutex_);
    queue_ = std::move(queue);
}

void WebSocketClient::open()
{
    {
        // The queue has to exist before the connection starts, since deliver drops events that
        // find none.
        std::lock_guard lock(mutex_);
        if (!queue_)
            queue_ = DispatchQueue::serial("platform.websocket-client");
    }
    connection_->start();
}

WebSocketReadyState WebSocketClient::readyState() const
{
    return connection_->readyState();
}

bool WebSocketClient::send(Bytes data, Error* error)
{
    // A first check that gives the precise reason; the connection tests its state again when it
    // queues the message, as the state can change in between.
    if (!acceptsMessage(data.size(), error))
        return false;
    return enqueue(Value(std::move(data)), error);
}

bool WebSocketClient::sendText(std::string text, Error* error)
{
    if (!acceptsMessage(text.size(), error))
        return false;
    return enqueue(Value(std::move(text)), error);
}

bool WebSocketClient::enqueue(Value message, Error* error)
{
    // Full and NotOpen both return false, but only after Full does the connection watch for room
    // and report it later.
    switch (connection_->send(std::move(message))) {
    case WebSocketConnection::SendResult::Queued:
        return true;
    case WebSocketConnection::SendResult::Full:
        assignError(error, refusal("Too much waits to be written on the WebSocket."));
        return false;
    case WebSocketConnection::SendResult::NotOpen:
        break;
    }
    assignError(error, refusal("The WebSocket is not open."));
    return false;
}

std::size_t WebSocketClient::bufferedAmount() const
{
    return connection_->bufferedAmount();
}

bool WebSocketClient::writeInProgress() const
{
    return connection_->bufferedAmount() > 0 || connection_->pingPending() || connection_->unacknowledgedBytes() > 0;
}

bool WebSocketClient::readingPaused() const
{
    return connection_->readingPaused();
}

bool WebSocketClient::sendPing(Error* error)
{
    if (readyState() != WebSocketReadyState::Open) {
        assignError(error, refusal("The WebSocket is not open."));
        return false;
    }
    connection_->ping();
    return true;
}

void WebSocketClient::close()
{
    close(kNormalClosure, "");
}

void WebSocketClient::close(uint16_t code, std::string reason)
{
    connection_->close(code, std::move(reason));
}

bool WebSocketClient::acceptsMessage(std::size_t size, Error* error) const
{
    if (readyState() != WebSocketReadyState::Open) {
        assignError(error, refusal("The WebSocket is not open."));
        return false;
    }
    // A message of exactly the maximum size is accepted.
    if (size > options_.maximumMessageSize) {
        assignError(error, refusal("The message is larger than the maximum message size."));
        return false;
    }
    return true;
}

// On the I/O thread: hands the event to the delegate queue.
void WebSocketClient::deliver(WebSocketEvent event)
{
    std::shared_ptr<DispatchQueue> queue;
    {
        std::lock_guard lock(mutex_);
        queue = queue_;
    }
    // The event is dropped, but its bytes are still credited, or reading could stay paused for
    // good.
    if (!queue) {
        messageHandled(event);
        return;
    }
    // The weak capture means a queued event does not keep the client alive: once the last
    // reference is gone, events still waiting do nothing.
    queue->async([weakClient = weak_from_this(), event = std::move(event)] {
        if (auto self = weakClient.lock()) {
            // The credit follows the delegate's call, so a slow delegate holds back reading.
            // dispatch swallows what the delegate throws, so the credit is given even then.
            self->dispatch(event);
            self->messageHandled(event);
        }
    });
}

// Received bytes count against reading until the delegate queue has handled them.
void WebSocketClient::messageHandled(const WebSocketEvent& event)
{
    if (event.kind != WebSocketEvent::Kind::Message)
        return;
    // This must be the size the connection added when the message arrived, or its count would
    // drift: a 5-byte text adds 5 there and takes off 5 here.
    const std::string* text = event.message.string();
    const Bytes* data = event.message.data();
    connection_->messageDelivered(text ? text->size() : data ? data->size() : 0);
}

// On the delegate queue.
void WebSocketClient::dispatch(const WebSocketEvent& event)
{
    // A strong reference taken under the lock keeps the delegate alive through the call. The lock
    // is gone by then, so the delegate may call setDelegate without deadlocking on the
    // non-recursive mutex.
    std::shared_ptr<WebSocketClientDelegate> delegate;
    {
        std::lock_guard lock(mutex_);
        delegate = delegate_.lock();
    }
    if (!delegate)
        return;
    try {
        switch (event.kind) {
        case WebSocketEvent::Kind::Opened:
            delegate->webSocketDidOpen(*this);
            break;
        case WebSocketEvent::Kind::Message:
            delegate->webSocketDidReceiveMessage(*this, event.message);
            break;
        case WebSocketEvent::Kind::Pong:
            delegate->webSocketDidReceivePong(*this);
            break;
        case WebSocketEvent::Kind::Drained:
            delegate->webSocketDidDrain(*this);
            break;
        case WebSocketEvent::Kind::Failed:
            if (!event.unsent.empty())
                delegate->webSocketDidReturnUnsentMessages(*this, event.unsent);
            delegate->webSocketDidFail(*this, event.error);
            break;
        case WebSocketEvent::Kind::Closed:
            if (!event.unsent.empty())
                delegate->webSocketDidReturnUnsentMessages(*this, event.unsent);
            delegate->webSocketDidClose(*this, event.closeCode, event.closeReason, event.wasClean);
            break;
        }
    } catch (...) {
        // A delegate's exception stays with the delegate.
    }
}

}  // namespace zentari::platform
