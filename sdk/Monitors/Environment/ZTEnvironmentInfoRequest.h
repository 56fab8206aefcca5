#pragma once

#include "Core/RequestHandling/ZTRequest.h"

// "environment.get-env-info": asks for the environment as it is now; it has no arguments.
class ZTEnvironmentInfoRequest : public ZTRequest {
public:
    static ZTMessageID requestName() { return ZTMessageID("environment.get-env-info"); }

    explicit ZTEnvironmentInfoRequest(const ZTPacket& packet) : ZTRequest(packet) {}
};
