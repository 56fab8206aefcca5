#pragma once

#include "Core/RequestHandling/ZTRequest.h"

// "location-monitor.stop-mocking": ends the fake location; it has no arguments.
class ZTStopMockingRequest : public ZTRequest {
public:
    static ZTMessageID requestName() { return ZTMessageID("location-monitor.stop-mocking"); }

    explicit ZTStopMockingRequest(const ZTPacket& packet) : ZTRequest(packet) {}
};
