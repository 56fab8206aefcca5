#pragma once

#include "Core/RequestHandling/ZTRequest.h"

// "ios-core-data.get-contexts": lists the contexts the monitor knows; no arguments.
class ZTCDContextsRequest : public ZTRequest {
public:
    static ZTMessageID requestName() { return ZTMessageID("ios-core-data.get-contexts"); }

    explicit ZTCDContextsRequest(const ZTPacket& packet) : ZTRequest(packet) {}
};
