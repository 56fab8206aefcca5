#pragma once

#include <string>

#include "Core/ObjectMapping/ZTModel.h"
#include "Core/Protocol/MessageCodec/ZTPayloadInfoProtocol.h"
#include "Monitors/CustomEvents/ZTCustomEventPayload.h"

// A host-reported event on the wire: {"name", "category", "payload"}.
class ZTCustomEvent final : public ZTModel<ZTCustomEvent, "ZTCustomEvent">, public ZTPayloadInfoProtocol {
public:
    ZTCustomEvent() = default;
    explicit ZTCustomEvent(ZTCustomEventPayload payload) : payload_(std::move(payload)) {}

    static ZTEKObjectMapping objectMapping();
    std::string payloadId() const override { return "user-event"; }

    const ZTCustomEventPayload& payload() const { return payload_; }

private:
    ZTCustomEventPayload payload_;
};
