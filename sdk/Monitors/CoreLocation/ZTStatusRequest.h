#pragma once

#include "Core/RequestHandling/ZTRequest.h"

// "location-monitor.get-auth-status": asks for the location authorization status; it has no arguments.
class ZTStatusRequest : public ZTRequest {
public:
    static ZTMessageID requestName() { return ZTMessageID("location-monitor.get-auth-status"); }

    explicit ZTStatusRequest(const ZTPacket& packet) : ZTRequest(packet) {}
};
