#pragma once

#include "Core/RequestHandling/ZTRequest.h"

// "user-defaults.get-contents": asks for the whole content; it has no arguments.
class ZTGetDefaultsRequest : public ZTRequest {
public:
    static ZTMessageID requestName() { return ZTMessageID("user-defaults.get-contents"); }

    explicit ZTGetDefaultsRequest(const ZTPacket& packet) : ZTRequest(packet) {}
};
