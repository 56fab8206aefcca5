#pragma once

#include "Core/RequestHandling/ZTRequest.h"

// "screenshot": asks for an image of the screen; it has no arguments.
class ZTScreenshotRequest : public ZTRequest {
public:
    static ZTMessageID requestName() { return ZTMessageID("screenshot"); }

    explicit ZTScreenshotRequest(const ZTPacket& packet) : ZTRequest(packet) {}
};
