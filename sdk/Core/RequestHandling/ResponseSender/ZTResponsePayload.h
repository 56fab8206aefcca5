#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Core/ObjectMapping/ZTModel.h"
#include "Core/Protocol/MessageCodec/ZTPayloadInfoProtocol.h"

// The envelope of every answer: {"success": 1 or 0 (unsigned, not a bool), "error": text or nil,
// "requestId": the request's number or nil, "data": the answer's own map, only when there is one}.
class ZTResponsePayload final : public ZTModel<ZTResponsePayload, "ZTResponsePayload">, public ZTPayloadInfoProtocol {
public:
    static constexpr const char* kPayloadId = "response";

    ZTResponsePayload() = default;
    ZTResponsePayload(platform::Value requestId, uint64_t status, std::shared_ptr<const ZTSerializable> data,
                      std::optional<std::string> errorString);

    static ZTEKObjectMapping objectMapping();
    std::string payloadId() const override { return kPayloadId; }

    const platform::Value& requestId() const { return requestId_; }
    uint64_t status() const { return status_; }
    const std::shared_ptr<const ZTSerializable>& data() const { return data_; }
    const std::optional<std::string>& errorString() const { return errorString_; }

private:
    platform::Value requestId_;
    uint64_t status_ = 0;
    std::shared_ptr<const ZTSerializable> data_;
    std::optional<std::string> errorString_;
};
