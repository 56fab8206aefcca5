#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Core/MessagePack/ZTMessagePackWriter.h"
#include "Core/ObjectMapping/ZTSerializable.h"
#include "Core/Protocol/MessageCodec/ZTCompressionType.h"
#include "Core/Protocol/MessageCodec/ZTMessageType.h"
#include "platform/values/Value.h"

// One outgoing message: an event, a response, or a batch of events. A message belongs to one
// thread at a time while it is processed and has no lock.
class ZTMessage {
public:
    // The payload is a model that also adopts ZTPayloadInfoProtocol (an event, a response payload,
    // a batch payload). Compression type none, sequence id -1, no packed payload.
    ZTMessage(ZTMessageType type, std::string messageId, std::shared_ptr<const ZTSerializable> payload,
              zentari::platform::Array channelIds, int64_t timestamp);

    // A batch of event messages ("bulk.event"), its events packed at once, addressed to the
    // channels of the first event, stamped now. The sequence id is set afterwards.
    // With a writer, the events are packed by it (see ZTMessagesBatchPayload).
    static std::shared_ptr<ZTMessage> batchMessageWithMessages(std::vector<ZTMessage> messages,
                                                               const std::shared_ptr<ZTMessagePackWriter>& writer = nullptr);

    ZTMessageType type() const { return type_; }
    // Group and name joined by a point; it travels only inside a batch.
    const std::string& messageId() const { return messageId_; }
    const std::shared_ptr<const ZTSerializable>& payload() const { return payload_; }
    const zentari::platform::Array& channelIds() const { return channelIds_; }
    // Creation time in epoch milliseconds.
    int64_t timestamp() const { return timestamp_; }

    ZTCompressionType compressionType() const { return compressionType_; }
    void setCompressionType(ZTCompressionType type) { compressionType_ = type; }
    int64_t sequenceID() const { return sequenceID_; }
    void setSequenceID(int64_t sequenceID) { sequenceID_ = sequenceID; }
    // Whether packedPayload already holds the frame body (batches).
    bool payloadReady() const { return payloadReady_; }
    void setPayloadReady(bool ready) { payloadReady_ = ready; }
    // Null when not packed, or when packing failed.
    const std::shared_ptr<const zentari::platform::Bytes>& packedPayload() const { return packedPayload_; }
    void setPackedPayload(std::shared_ptr<const zentari::platform::Bytes> packed) { packedPayload_ = std::move(packed); }

    // The frame's second value: [first channel id] or [] for requests and responses, [sequence id,
    // sequence id] for a batch, [] for anything else.
    zentari::platform::Array metadata() const;
    // The frame's first value.
    zentari::platform::Value publicType() const { return zentari::platform::Value(int64_t(type_)); }
    // For log lines: the message id, type and timestamp, and for a batch its events.
    std::string description() const;

private:
    // Unsigned, as the peer expects, unless the counter has wrapped.
    zentari::platform::Value sequenceValue() const;

    ZTMessageType type_;
    std::string messageId_;
    std::shared_ptr<const ZTSerializable> payload_;
    zentari::platform::Array channelIds_;
    int64_t timestamp_;
    ZTCompressionType compressionType_ = ZTCompressionTypeNone;
    int64_t sequenceID_ = -1;
    bool payloadReady_ = false;
    std::shared_ptr<const zentari::platform::Bytes> packedPayload_;
};
