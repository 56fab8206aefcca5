#pragma once

#include <string>

#include "Core/ObjectMapping/ZTModel.h"
#include "Core/Protocol/MessageCodec/ZTPayloadInfoProtocol.h"
#include "platform/values/Value.h"

// The whole content of the host's standard defaults, sent at each start:
// "defaults-content-updated" {"content": the content, already wrapped by the monitor}.
class ZTDefaultsContentEvent final : public ZTModel<ZTDefaultsContentEvent, "ZTDefaultsContentEvent">,
                                     public ZTPayloadInfoProtocol {
public:
    ZTDefaultsContentEvent() = default;
    explicit ZTDefaultsContentEvent(zentari::platform::Value content) : content(std::move(content)) {}

    static ZTEKObjectMapping objectMapping();
    std::string payloadId() const override { return "defaults-content-updated"; }

    zentari::platform::Value content;
};
