#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Core/ObjectMapping/ZTModel.h"
#include "Core/Protocol/MessageCodec/ZTLZ4Compressor.h"
#include "Core/Protocol/MessageCodec/ZTPayloadInfoProtocol.h"

// The envelope of every answer: {"success": 1 or 0 (unsigned, not a bool), "error": text or nil,
// "requestId": the request's number or nil, "data": the answer's own map, only when there is one}.
class ZTResponsePayload final : public ZTModel<ZTResponsePayload, "ZTResponsePayload">, public ZTPayloadInfoProtocol {
public:
    static constexpr const char* kPayloadId = "response";
    // The largest frame the gateway sends.
    static constexpr uint64_t kFrameLimit = 5242880;
    // Room kept for the frame's own values (type, channel ids, lengths) and for the envelope around
    // "data" (message id, request id, keys); each is far smaller for the service's requests.
    static constexpr uint64_t kFrameHeaderAllowance = 512;
    static constexpr uint64_t kEnvelopeAllowance = 512;
    // The largest "data" map, in MessagePack bytes, whose answer fits one frame also when LZ4 cannot
    // shrink it. Handlers that collect their answer stop there; the gateway refuses larger frames.
    static constexpr uint64_t kMaximumDataSize =
        ZTLZ4Compressor::largestInputWithin(kFrameLimit - kFrameHeaderAllowance) - kEnvelopeAllowance;

    ZTResponsePayload() = default;
    ZTResponsePayload(zentari::platform::Value requestId, uint64_t status, std::shared_ptr<const ZTSerializable> data,
                      std::optional<std::string> errorString);

    static ZTEKObjectMapping objectMapping();
    std::string payloadId() const override { return kPayloadId; }

    const zentari::platform::Value& requestId() const { return requestId_; }
    uint64_t status() const { return status_; }
    const std::shared_ptr<const ZTSerializable>& data() const { return data_; }
    const std::optional<std::string>& errorString() const { return errorString_; }

private:
    zentari::platform::Value requestId_;
    uint64_t status_ = 0;
    std::shared_ptr<const ZTSerializable> data_;
    std::optional<std::string> errorString_;
};
