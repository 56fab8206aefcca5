#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Core/ObjectMapping/ZTModel.h"
#include "Core/Protocol/MessageCodec/ZTPayloadInfoProtocol.h"

// "tracking-status-updated": {"location": true exactly when the process may always use the location}.
class ZTLocationTrackingEvent final : public ZTModel<ZTLocationTrackingEvent, "ZTLocationTrackingEvent">,
                                      public ZTPayloadInfoProtocol {
public:
    ZTLocationTrackingEvent() = default;
    explicit ZTLocationTrackingEvent(bool locationTracking) : locationTracking_(locationTracking) {}

    static std::shared_ptr<ZTLocationTrackingEvent> eventWithStatus(int32_t status);
    static ZTEKObjectMapping objectMapping();
    std::string payloadId() const override { return "tracking-status-updated"; }

    bool locationTracking() const { return locationTracking_; }

private:
    bool locationTracking_ = false;
};
