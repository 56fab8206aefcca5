#pragma once

#include <memory>
#include <string>

#include "Core/ObjectMapping/ZTModel.h"
#include "Core/Protocol/MessageCodec/ZTPayloadInfoProtocol.h"
#include "Monitors/Environment/ZTEnvironmentInfo.h"

// Sent each time the environment monitor starts: {"info": {...}}.
class ZTEnvInfoUpdateEvent final : public ZTModel<ZTEnvInfoUpdateEvent, "ZTEnvInfoUpdateEvent">, public ZTPayloadInfoProtocol {
public:
    ZTEnvInfoUpdateEvent() = default;
    explicit ZTEnvInfoUpdateEvent(std::shared_ptr<ZTEnvironmentInfo> info) : info(std::move(info)) {}

    static ZTEKObjectMapping objectMapping();
    std::string payloadId() const override { return "env-info-updated"; }

    std::shared_ptr<ZTEnvironmentInfo> info;
};
