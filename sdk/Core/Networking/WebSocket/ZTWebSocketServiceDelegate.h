#pragma once

#include <cstdint>
#include <vector>

#include "platform/values/Error.h"
#include "platform/values/Value.h"

class ZTWebSocketService;

// What the WebSocket service tells the connection controller, on "com.zentari.websocket". Each call
// names the connection it is about: the number openWithSocket returned for it, so that a late call
// of an earlier connection can be told from one of the current connection.
class ZTWebSocketServiceDelegate {
public:
    virtual ~ZTWebSocketServiceDelegate() = default;
    virtual void webSocketServiceDidOpenConnection(ZTWebSocketService& service, uint64_t connection) = 0;
    // Data for a binary message, String for a text message, as received.
    virtual void webSocketServiceDidReceiveMessage(ZTWebSocketService& service, uint64_t connection, const zentari::platform::Value& message) = 0;
    // An error of "kZTWebSocketDomain" carrying the client's negative code.
    virtual void webSocketServiceDidFailWithError(ZTWebSocketService& service, uint64_t connection, const zentari::platform::Error& error) = 0;
    // An error of "kZTWebSocketDomain" carrying the close code.
    virtual void webSocketServiceDidCloseWithError(ZTWebSocketService& service, uint64_t connection, const zentari::platform::Error& error) = 0;
    // After a send was refused because too much waited to be written: room again.
    virtual void webSocketServiceDidDrain(ZTWebSocketService&, uint64_t) {}
    // Right before a connection's failure or close: the frames it took and never wrote, oldest first.
    virtual void webSocketServiceDidReturnUnsentFrames(ZTWebSocketService&, uint64_t, const std::vector<zentari::platform::Bytes>&) {}
};
