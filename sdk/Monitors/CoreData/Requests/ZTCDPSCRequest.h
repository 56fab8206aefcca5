#pragma once

#include "Core/RequestHandling/ZTRequest.h"

// "ios-core-data.get-models": lists the coordinators the monitor knows; no arguments.
class ZTCDPSCRequest : public ZTRequest {
public:
    static ZTMessageID requestName() { return ZTMessageID("ios-core-data.get-models"); }

    explicit ZTCDPSCRequest(const ZTPacket& packet) : ZTRequest(packet) {}
};
