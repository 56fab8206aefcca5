#pragma once

#include "Core/Protocol/MessageCodec/ZTMessageID.h"
#include "Core/Protocol/MessageCodec/ZTPacket.h"
#include "Core/RequestHandling/ZTRequestClass.h"
#include "platform/values/Map.h"

// Base of every request the service sends. A request class derives from it, declares
//     static ZTMessageID requestName();
// and a constructor from the packet that calls this one first and then reads its own arguments
// from requestPayload(). Requests are shared: a handler may answer later, from another thread.
class ZTRequest {
public:
    // The identifier the base class answers to.
    static ZTMessageID requestName() { return ZTMessageID("request.unknown"); }

    // Reads "id", "data" and "hash" of the packet's "payload" map; a "data" that is not a map reads
    // as an empty map.
    explicit ZTRequest(const ZTPacket& packet);
    virtual ~ZTRequest() = default;

    // The class this request was made as (ZTRequest's own for one made directly).
    const ZTRequestClass& requestClass() const;

    // The frame's metadata; responses are addressed to its first element.
    const zentari::platform::Array& channelIDs() const { return channelIDs_; }
    // The request's number, echoed as "requestId"; absent when the service sent none.
    const zentari::platform::Value& requestID() const { return requestID_; }
    const zentari::platform::Value& responseHash() const { return responseHash_; }
    // The request's arguments.
    const zentari::platform::Map& requestPayload() const { return requestPayload_; }
    // A response to a system request has its own message type.
    bool isSystem() const { return isSystem_; }
    void setSystem(bool system) { isSystem_ = system; }

private:
    friend class ZTRequestClass;

    const ZTRequestClass* requestClass_ = nullptr;
    zentari::platform::Array channelIDs_;
    zentari::platform::Value requestID_;
    zentari::platform::Value responseHash_;
    zentari::platform::Map requestPayload_;
    bool isSystem_ = false;
};
