#pragma once

#include "Core/RequestHandling/ZTRequest.h"

// "user-defaults.remove-value" {"key"}: removes the value under one key.
class ZTRemoveValueRequest : public ZTRequest {
public:
    static ZTMessageID requestName() { return ZTMessageID("user-defaults.remove-value"); }

    explicit ZTRemoveValueRequest(const ZTPacket& packet) : ZTRequest(packet), key(requestPayload()["key"]) {}

    zentari::platform::Value key;
};
