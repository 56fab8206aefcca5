#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/values/Error.h"
#include "platform/values/Value.h"

namespace zentari::platform {

class WebSocketClient;

// Receives what happens on a WebSocketClient, on the client's delegate queue, one call at a time and
// in wire order. Each connection ends with exactly one of webSocketDidFail and webSocketDidClose,
// and nothing follows it. An exception thrown here is caught and dropped.
class WebSocketClientDelegate {
public:
    virtual ~WebSocketClientDelegate() = default;

    virtual void webSocketDidOpen(WebSocketClient& client) = 0;
    // Data for a binary message, String for a text message, exactly as received.
    virtual void webSocketDidReceiveMessage(WebSocketClient& client, const Value& message) = 0;
    virtual void webSocketDidReceivePong(WebSocketClient& client) = 0;
    // After a send was refused because too much waited to be written: room again.
    virtual void webSocketDidDrain(WebSocketClient&) {}
    // Right before the connection's last call: the messages it took but never wrote, oldest first
    // (Data or String, as they were sent). Not called when every message went out.
    virtual void webSocketDidReturnUnsentMessages(WebSocketClient&, const std::vector<Value>&) {}
    // The connection could not be made or was lost: the error's code is negative (see WebSocketClient).
    virtual void webSocketDidFail(WebSocketClient& client, const Error& error) = 0;
    // A closing handshake ended the connection. After the peer's close frame: the peer's code and
    // reason (1005 when its frame had none), clean. After `close`: the code and reason given there,
    // clean when the peer answered in time.
    virtual void webSocketDidClose(WebSocketClient& client, uint16_t code, const std::string& reason, bool wasClean) = 0;
};

}  // namespace zentari::platform
