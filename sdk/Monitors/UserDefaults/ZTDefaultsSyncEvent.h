#pragma once

#include <string>

#include "Core/ObjectMapping/ZTModel.h"
#include "Core/Protocol/MessageCodec/ZTPayloadInfoProtocol.h"
#include "platform/values/Date.h"

// A synchronisation of the host's standard defaults: "synchronize" {"success", "time": the moment
// it ended, in local time}.
class ZTDefaultsSyncEvent final : public ZTModel<ZTDefaultsSyncEvent, "ZTDefaultsSyncEvent">, public ZTPayloadInfoProtocol {
public:
    ZTDefaultsSyncEvent() = default;
    ZTDefaultsSyncEvent(bool success, zentari::platform::Date date);

    static ZTEKObjectMapping objectMapping();
    std::string payloadId() const override { return "synchronize"; }

    bool success = false;
    std::string date;
};
