#pragma once

#include "Core/RequestHandling/ZTRequest.h"

// "analytics.list-analytics": asks which analytics libraries the process holds; no arguments.
class ZTAnalyticsListRequest : public ZTRequest {
public:
    static ZTMessageID requestName() { return ZTMessageID("analytics.list-analytics"); }

    explicit ZTAnalyticsListRequest(const ZTPacket& packet) : ZTRequest(packet) {}
};
