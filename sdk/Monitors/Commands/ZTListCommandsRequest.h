#pragma once

#include "Core/RequestHandling/ZTRequest.h"

// "commands.get-available-commands": asks for every registered command; it has no arguments.
class ZTListCommandsRequest : public ZTRequest {
public:
    static ZTMessageID requestName() { return ZTMessageID("commands.get-available-commands"); }

    explicit ZTListCommandsRequest(const ZTPacket& packet) : ZTRequest(packet) {}
};
