#pragma once

#include "Core/RequestHandling/ZTRequest.h"

// "user-defaults.get-value" {"key"}: asks for the value under one key.
class ZTGetValueRequest : public ZTRequest {
public:
    static ZTMessageID requestName() { return ZTMessageID("user-defaults.get-value"); }

    explicit ZTGetValueRequest(const ZTPacket& packet) : ZTRequest(packet), key(requestPayload()["key"]) {}

    zentari::platform::Value key;
};
