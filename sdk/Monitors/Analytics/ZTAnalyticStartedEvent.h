#pragma once

#include <memory>
#include <string>

#include "Core/ObjectMapping/ZTModel.h"
#include "Core/Protocol/MessageCodec/ZTPayloadInfoProtocol.h"
#include "Monitors/Analytics/ZTAnalyticSystemInfo.h"

// The host configured an analytics library: {"info": {...}}. It shares the hook's info, so it is
// written with whatever the info holds when it is serialized.
class ZTAnalyticStartedEvent final : public ZTModel<ZTAnalyticStartedEvent, "ZTAnalyticStartedEvent">,
                                     public ZTPayloadInfoProtocol {
public:
    explicit ZTAnalyticStartedEvent(std::shared_ptr<ZTAnalyticSystemInfo> analyticInfo) : analyticInfo_(std::move(analyticInfo)) {}

    static ZTEKObjectMapping objectMapping();
    std::string payloadId() const override { return "analytic-started"; }

    const std::shared_ptr<ZTAnalyticSystemInfo>& analyticInfo() const { return analyticInfo_; }

private:
    std::shared_ptr<ZTAnalyticSystemInfo> analyticInfo_;
};
