#pragma once

#include <string>

#include "Core/ObjectMapping/ZTModel.h"
#include "Core/Protocol/MessageCodec/ZTPayloadInfoProtocol.h"
#include "platform/values/Value.h"

// One event, screen, action or hit the host logged through an analytics library:
// {"analyticId", "name", "type", "parameters"}. The type is one of "regular", "timedStart",
// "timedUpdate", "timedEnd". Name and parameters are whatever the host passed.
class ZTAnalyticEvent final : public ZTModel<ZTAnalyticEvent, "ZTAnalyticEvent">, public ZTPayloadInfoProtocol {
public:
    ZTAnalyticEvent(std::string analyticID, zentari::platform::Value eventName, std::string type, zentari::platform::Value parameters)
        : analyticID_(std::move(analyticID)), name_(std::move(eventName)), type_(std::move(type)), parameters_(std::move(parameters))
    {
    }

    static ZTEKObjectMapping objectMapping();
    std::string payloadId() const override { return "event"; }

    const std::string& analyticID() const { return analyticID_; }
    const zentari::platform::Value& name() const { return name_; }
    const std::string& type() const { return type_; }
    const zentari::platform::Value& parameters() const { return parameters_; }

private:
    std::string analyticID_;
    zentari::platform::Value name_;
    std::string type_;
    zentari::platform::Value parameters_;
};
