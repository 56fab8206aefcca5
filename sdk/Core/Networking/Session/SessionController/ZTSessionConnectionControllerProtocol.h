#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/values/Value.h"

class ZTSessionConnectionControllerDelegate;

// What the message gateway needs of the connection controller: the state of the session and a way
// to hand it frames. Read and called from the gateway's queues and from threads that answer
// requests. An implementation never calls its delegate while it holds a lock of its own, since the
// gateway calls it with the gateway's lock held.
class ZTSessionConnectionControllerProtocol {
public:
    virtual ~ZTSessionConnectionControllerProtocol() = default;

    // A WebSocket session is open.
    virtual bool sessionAvailable() const = 0;
    // Outgoing frames are to be compressed.
    virtual bool sessionRequiresCompression() const = 0;
    // The current session's id from the session API; 0 before there is one.
    virtual int64_t sessionID() const = 0;
    // Hands one binary message to the WebSocket, without waiting for it to be written; false when the
    // socket did not take it (none is open, or too much waits to be written: the delegate then hears
    // sessionControllerDidDrain), so the caller keeps the frame. A frame taken and never written
    // comes back through sessionControllerDidReturnUnsentFrames.
    virtual bool sendData(std::shared_ptr<const zentari::platform::Bytes> data) = 0;

    // The delegate is held strongly: the controller and the gateway keep each other for the rest of
    // the process.
    virtual void setDelegate(std::shared_ptr<ZTSessionConnectionControllerDelegate> delegate) = 0;
    virtual std::shared_ptr<ZTSessionConnectionControllerDelegate> delegate() const = 0;

    // Bytes of frames that sendData handed to the socket and the socket has not written yet.
    virtual size_t unsentBytes() const { return 0; }
};
