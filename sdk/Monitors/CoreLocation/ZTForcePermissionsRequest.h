#pragma once

#include "Core/RequestHandling/ZTRequest.h"

// "location-monitor.force-permissions": asks the host for permission to use the location; it has no arguments.
class ZTForcePermissionsRequest : public ZTRequest {
public:
    static ZTMessageID requestName() { return ZTMessageID("location-monitor.force-permissions"); }

    explicit ZTForcePermissionsRequest(const ZTPacket& packet) : ZTRequest(packet) {}
};
