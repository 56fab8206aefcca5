/*
 * Builds messages and gives the header values for their frames. A batch is made whole in one call:
 * its events are packed while the payload is constructed and the bytes are stored on the message,
 * so encoding only has to wrap them. The sequence id is still -1 then and has to be set before
 * metadata() is read for the frame, or the frame carries -1 twice.
 */
#include "Core/Protocol/MessageCodec/ZTMessage.h"

#include "Core/Protocol/MessageCodec/ZTMessagesBatchPayload.h"
#include "Core/Utilities/ZTTimestampProvider.h"
#include "platform/text/Format.h"

ZTMessage::ZTMessage(ZTMessageType type, std::string messageId, std::shared_ptr<const ZTSerializable> payload,
                     zentari::platform::Array channelIds, int64_t timestamp)
    : type_(type), messageId_(std::move(messageId)), payload_(std::move(payload)), channelIds_(std::move(channelIds)),
      timestamp_(timestamp)
{
}

std::shared_ptr<ZTMessage> ZTMessage::batchMessageWithMessages(std::vector<ZTMessage> messages,
                                                               const std::shared_ptr<ZTMessagePackWriter>& writer)
{
    // Copied before the vector is moved into the payload below; an empty list gives a batch with
    // no channels.
    zentari::platform::Array channelIds = !messages.empty() ? messages.front().channelIds() : zentari::platform::Array{};
    auto payload = writer ? std::make_shared<ZTMessagesBatchPayload>(std::move(messages), writer)
                          : std::make_shared<ZTMessagesBatchPayload>(std::move(messages));
    auto batch = std::make_shared<ZTMessage>(ZTMessageTypeBatch, payload->payloadId(), payload, std::move(channelIds),
                                             ZTTimestampProvider().timestampMsec());
    // Set even when packing failed and payloadData() is null: the codec then finds no body and
    // makes no frame, instead of serializing a mapping that declares nothing.
    batch->setPayloadReady(true);
    batch->setPackedPayload(payload->payloadData());
    return batch;
}

zentari::platform::Array ZTMessage::metadata() const
{
    switch (type_) {
    case ZTMessageTypeRequest:
    case ZTMessageTypeSystemRequest:
    case ZTMessageTypeResponse:
    case ZTMessageTypeSystemResponse:
        // One channel goes out even when the message has several: ["a", "b"] gives ["a"].
        return channelIds_.empty() ? zentari::platform::Array{} : zentari::platform::Array{channelIds_.front()};
    case ZTMessageTypeBatch:
        return zentari::platform::Array{sequenceValue(), sequenceValue()};
    default:
        return {};
    }
}

zentari::platform::Value ZTMessage::sequenceValue() const
{
    // 7 goes out as unsigned 7. A negative id stays signed, because the cast would turn -1 into
    // 18446744073709551615.
    return sequenceID_ >= 0 ? zentari::platform::Value(uint64_t(sequenceID_)) : zentari::platform::Value(sequenceID_);
}

std::string ZTMessage::description() const
{
    std::string text = zentari::platform::format("<ZTMessage: %p> - message id: %@ (%li), timestamp: %f", reinterpret_cast<uintptr_t>(this),
                                        messageId_, int64_t(type_), double(timestamp_));
    auto batch = std::dynamic_pointer_cast<const ZTMessagesBatchPayload>(payload_);
    if (type_ != ZTMessageTypeBatch || !batch)
        return text;
    std::string events;
    for (const auto& message : batch->messages())
        events += (events.empty() ? "\n    " : ",\n    ") + message.description();
    return text + zentari::platform::format(", messages: (%@\n)", events);
}
