#pragma once

#include <memory>
#include <vector>

#include "Core/MessagePack/ZTMessagePackWriter.h"
#include "Core/ObjectMapping/ZTModel.h"
#include "Core/Protocol/MessageCodec/ZTMessage.h"
#include "Core/Protocol/MessageCodec/ZTPayloadInfoProtocol.h"

// The events of one batch, packed once, when the batch is made, as the body of its frame: a
// one-element array holding the array of the events' maps, each of exactly "payload" (the event's
// own map), "timestamp" and "id", in this order and in the events' order.
class ZTMessagesBatchPayload final : public ZTModel<ZTMessagesBatchPayload, "ZTMessagesBatchPayload">,
                                     public ZTPayloadInfoProtocol {
public:
    static constexpr const char* kPayloadId = "bulk.event";

    explicit ZTMessagesBatchPayload(std::vector<ZTMessage> messages);
    // Packed by the caller's writer, which writes a later batch over the same buffer once this
    // batch's body has been let go.
    ZTMessagesBatchPayload(std::vector<ZTMessage> messages, const std::shared_ptr<ZTMessagePackWriter>& writer);

    // The batch travels as its packed bytes; its mapping declares nothing.
    static ZTEKObjectMapping objectMapping();

    const std::vector<ZTMessage>& messages() const { return messages_; }
    // The frame body. Null when an event could not be packed: then no frame leaves for the batch.
    const std::shared_ptr<const zentari::platform::Bytes>& payloadData() const { return payloadData_; }
    std::string payloadId() const override { return kPayloadId; }

private:
    static std::shared_ptr<const zentari::platform::Bytes> pack(const std::vector<ZTMessage>& messages,
                                                       const std::shared_ptr<ZTMessagePackWriter>& writer);

    std::vector<ZTMessage> messages_;
    std::shared_ptr<const zentari::platform::Bytes> payloadData_;
};
