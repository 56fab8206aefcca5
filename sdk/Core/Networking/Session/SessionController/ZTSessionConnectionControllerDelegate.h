#pragma once

#include <vector>

#include "platform/values/Value.h"

class ZTSessionConnectionControllerProtocol;

// What the connection controller tells its delegate, the message gateway. Every call comes on the
// WebSocket's serial queue, one at a time.
class ZTSessionConnectionControllerDelegate {
public:
    virtual ~ZTSessionConnectionControllerDelegate() = default;

    // A new session is open.
    virtual void sessionControllerDidOpenConnection(ZTSessionConnectionControllerProtocol& controller) = 0;
    // A session is open again under the previous session id.
    virtual void sessionControllerDidRestoreConnection(ZTSessionConnectionControllerProtocol& controller) = 0;
    // The WebSocket failed or closed.
    virtual void sessionControllerDidCloseConnection(ZTSessionConnectionControllerProtocol& controller) = 0;
    // One received WebSocket message: Data for a binary message, String for a text message.
    virtual void sessionController(ZTSessionConnectionControllerProtocol& controller, const zentari::platform::Value& message) = 0;
    // The socket has room again after it refused a frame for lack of it.
    virtual void sessionControllerDidDrain(ZTSessionConnectionControllerProtocol&) {}
    // Frames a socket took and never wrote, oldest first; they come before that socket's close.
    virtual void sessionControllerDidReturnUnsentFrames(ZTSessionConnectionControllerProtocol&, const std::vector<zentari::platform::Bytes>&) {}
};
