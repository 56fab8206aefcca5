#include "Core/Networking/WebSocket/ZTWebSocketService.h"

#include "Core/Environment/Logger/ZTLogger.h"
#include "Core/Networking/WebSocket/ZTWebSocketErrorMapping.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/DispatchTimer.h"

// Relays one client's callbacks to the service with the number of its connection.
class ZTWebSocketService::ClientListener : public zentari::platform::WebSocketClientDelegate {
public:
    ClientListener(std::weak_ptr<ZTWebSocketService> service, uint64_t connection) : service_(std::move(service)), connection_(connection) {}

    void webSocketDidOpen(zentari::platform::WebSocketClient&) override
    {
        if (auto service = service_.lock())
            service->clientOpened(connection_);
    }
    void webSocketDidReceiveMessage(zentari::platform::WebSocketClient&, const zentari::platform::Value& message) override
    {
        if (auto service = service_.lock())
            service->clientReceived(connection_, message);
    }
    void webSocketDidReceivePong(zentari::platform::WebSocketClient&) override
    {
        if (auto service = service_.lock())
            service->clientPonged(connection_);
    }
    void webSocketDidDrain(zentari::platform::WebSocketClient&) override
    {
        if (auto service = service_.lock())
            service->clientDrained(connection_);
    }
    void webSocketDidReturnUnsentMessages(zentari::platform::WebSocketClient&, const std::vector<zentari::platform::Value>& messages) override
    {
        if (auto service = service_.lock())
            service->clientReturnedUnsent(connection_, messages);
    }
    void webSocketDidFail(zentari::platform::WebSocketClient&, const zentari::platform::Error& error) override
    {
        if (auto service = service_.lock())
            service->clientFailed(connection_, error);
    }
    void webSocketDidClose(zentari::platform::WebSocketClient&, uint16_t code, const std::string& reason, bool wasClean) override
    {
        if (auto service = service_.lock())
            service->clientClosed(connection_, code, reason, wasClean);
    }

private:
    std::weak_ptr<ZTWebSocketService> service_;
    uint64_t connection_;
};

std::shared_ptr<ZTWebSocketService> ZTWebSocketService::make()
{
    return make(Options{});
}

std::shared_ptr<ZTWebSocketService> ZTWebSocketService::make(Options options)
{
    return std::make_shared<ZTWebSocketService>(Passkey{}, std::move(options));
}

ZTWebSocketService::ZTWebSocketService(Passkey, Options options)
    : options_(std::move(options)), callbackQueue_(zentari::platform::DispatchQueue::serial("com.zentari.websocket"))
{
}

void ZTWebSocketService::setDelegate(std::weak_ptr<ZTWebSocketServiceDelegate> delegate)
{
    std::lock_guard lock(mutex_);
    delegate_ = std::move(delegate);
}

std::shared_ptr<ZTWebSocketServiceDelegate> ZTWebSocketService::delegate() const
{
    std::lock_guard lock(mutex_);
    return delegate_.lock();
}

uint64_t ZTWebSocketService::openWithSocket(std::shared_ptr<zentari::platform::WebSocketClient> socket)
{
    uint64_t connection;
    {
        std::lock_guard lock(mutex_);
        connection = ++current_;
        auto listener = std::make_shared<ClientListener>(weak_from_this(), connection);
        connections_[connection] = Connection{socket, listener};
        socket->setDelegate(listener);
        socket->setDelegateQueue(callbackQueue_);
    }
    // Only the path: the query holds the connection token.
    ZT_LOG(ZTLogLevel::Routine, "WEBSOCKET", "Starting session to: %@", socket->url().path());
    socket->open();
    return connection;
}

std::shared_ptr<zentari::platform::WebSocketClient> ZTWebSocketService::currentClient() const
{
    std::lock_guard lock(mutex_);
    auto found = connections_.find(current_);
    return found == connections_.end() ? nullptr : found->second.client;
}

size_t ZTWebSocketService::bufferedAmount() const
{
    auto client = currentClient();
    return client ? client->bufferedAmount() : 0;
}

bool ZTWebSocketService::isOpened() const
{
    auto client = currentClient();
    if (!client)
        return false;
    auto state = client->readyState();
    return state == zentari::platform::WebSocketReadyState::Connecting || state == zentari::platform::WebSocketReadyState::Open;
}

bool ZTWebSocketService::sendData(const zentari::platform::Bytes& data)
{
    auto client = currentClient();
    zentari::platform::Error error;
    if (client && client->send(data, &error))
        return true;
    if (!client)
        error = zentari::platform::Error(kZTWebSocketDomain, -1, "No connection");
    ZT_LOG(ZTLogLevel::Routine, "WEBSOCKET", "Send failed: %@", error);
    return false;
}

void ZTWebSocketService::close()
{
    stopPingPong();
    if (auto client = currentClient())
        client->close();
}

void ZTWebSocketService::startPingPong()
{
    std::lock_guard lock(mutex_);
    pongState_.clear();
    if (pingTimer_)
        pingTimer_->cancel();
    zentari::platform::DispatchTimer::Schedule schedule{options_.pingInterval, options_.pingInterval, std::chrono::milliseconds(100)};
    pingTimer_ = zentari::platform::DispatchTimer::start(
        callbackQueue_, schedule, weak_from_this(), [](ZTWebSocketService& service) { service.sendPing(); }, options_.clock);
}

void ZTWebSocketService::stopPingPong()
{
    pongState_.clear();
    std::shared_ptr<zentari::platform::DispatchTimer> timer;
    {
        std::lock_guard lock(mutex_);
        timer.swap(pingTimer_);
    }
    if (timer)
        timer->cancel();
}

void ZTWebSocketService::sendPing()
{
    std::shared_ptr<zentari::platform::WebSocketClient> client;
    bool timedOut;
    {
        std::lock_guard lock(mutex_);
        auto found = connections_.find(current_);
        if (found == connections_.end())
            return;
        client = found->second.client;
        // A pong queues behind our own frames on a slow link, and is not read while reading waits
        // for this queue: a tick then counts as answered.
        const bool transferPending = client->writeInProgress() || client->readingPaused();
        timedOut = pongState_.currentState() == ZTPingPongState::PingSent && !transferPending;
        if (timedOut)
            found->second.pongTimedOut = true;
        else
            pongState_.pingSent();
    }
    if (timedOut) {
        ZT_LOG(ZTLogLevel::Routine, "WEBSOCKET", "Ping-Pong timeout...");
        client->close(kPongTimeoutWireCode, "Pong timeout");
        return;
    }
    zentari::platform::Error error;
    if (!client->sendPing(&error))
        ZT_LOG(ZTLogLevel::Routine, "WEBSOCKET", "Ping failed: %@", error);
}

void ZTWebSocketService::clientOpened(uint64_t connection)
{
    {
        std::lock_guard lock(mutex_);
        if (connection != current_)
            return;
    }
    startPingPong();
    if (auto target = delegate())
        target->webSocketServiceDidOpenConnection(*this, connection);
}

void ZTWebSocketService::clientReceived(uint64_t connection, const zentari::platform::Value& message)
{
    if (auto target = delegate())
        target->webSocketServiceDidReceiveMessage(*this, connection, message);
}

void ZTWebSocketService::clientPonged(uint64_t connection)
{
    std::lock_guard lock(mutex_);
    if (connection == current_)
        pongState_.pongReceived();
}

void ZTWebSocketService::clientDrained(uint64_t connection)
{
    if (auto target = delegate())
        target->webSocketServiceDidDrain(*this, connection);
}

void ZTWebSocketService::clientReturnedUnsent(uint64_t connection, const std::vector<zentari::platform::Value>& messages)
{
    std::vector<zentari::platform::Bytes> frames;
    for (const auto& message : messages)
        if (const zentari::platform::Bytes* data = message.data())
            frames.push_back(*data);
    auto target = delegate();
    if (target && !frames.empty())
        target->webSocketServiceDidReturnUnsentFrames(*this, connection, frames);
}

bool ZTWebSocketService::connectionEnded(uint64_t connection, bool* pongTimedOut)
{
    std::lock_guard lock(mutex_);
    auto found = connections_.find(connection);
    if (found != connections_.end()) {
        if (pongTimedOut)
            *pongTimedOut = found->second.pongTimedOut;
        connections_.erase(found);
    }
    return connection == current_;
}

void ZTWebSocketService::clientFailed(uint64_t connection, const zentari::platform::Error& error)
{
    if (connectionEnded(connection))
        stopPingPong();
    if (auto target = delegate())
        target->webSocketServiceDidFailWithError(*this, connection, ZTWebSocketErrorMapping::wrapError(error));
}

void ZTWebSocketService::clientClosed(uint64_t connection, uint16_t code, const std::string& reason, bool wasClean)
{
    bool pongTimedOut = false;
    if (connectionEnded(connection, &pongTimedOut))
        stopPingPong();
    int64_t reported = pongTimedOut ? kPongTimeoutCode : code;
    if (auto target = delegate())
        target->webSocketServiceDidCloseWithError(*this, connection, ZTWebSocketErrorMapping::errorForCode(reported, reason, wasClean));
}
