#pragma once

#include <string>

#include "Core/ObjectMapping/ZTModel.h"
#include "Core/Protocol/MessageCodec/ZTPayloadInfoProtocol.h"
#include "platform/values/Value.h"

// A write seen in the host's standard defaults: "update-value" {"key", "value": the wrapped new
// value} or "remove-value" {"key", "value": nil}. The change type travels only in the payload id.
class ZTDefaultsChange final : public ZTModel<ZTDefaultsChange, "ZTDefaultsChange">, public ZTPayloadInfoProtocol {
public:
    static constexpr unsigned long kChangeTypeUpdate = 1;
    static constexpr unsigned long kChangeTypeRemoval = 2;

    ZTDefaultsChange() = default;
    ZTDefaultsChange(unsigned long changeType, zentari::platform::Value key, zentari::platform::Value value)
        : changeType(changeType), key(std::move(key)), value(std::move(value))
    {
    }

    static std::shared_ptr<ZTDefaultsChange> updatedValue(zentari::platform::Value value, zentari::platform::Value key);
    static std::shared_ptr<ZTDefaultsChange> removedKey(zentari::platform::Value key);

    static ZTEKObjectMapping objectMapping();
    std::string payloadId() const override;

    unsigned long changeType = kChangeTypeUpdate;
    zentari::platform::Value key;
    zentari::platform::Value value;
};
