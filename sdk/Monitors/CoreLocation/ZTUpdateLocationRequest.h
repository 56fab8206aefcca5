#pragma once

#include "Core/RequestHandling/ZTRequest.h"

// "location-monitor.update-location": asks for the last known location; it has no arguments.
class ZTUpdateLocationRequest : public ZTRequest {
public:
    static ZTMessageID requestName() { return ZTMessageID("location-monitor.update-location"); }

    explicit ZTUpdateLocationRequest(const ZTPacket& packet) : ZTRequest(packet) {}
};
