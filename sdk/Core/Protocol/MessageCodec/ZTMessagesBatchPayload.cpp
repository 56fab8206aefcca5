#include "Core/Protocol/MessageCodec/ZTMessagesBatchPayload.h"

#include "Core/MessagePack/ZTMessagePackWriter.h"
#include "Core/ObjectMapping/ZTSerializer.h"

ZTMessagesBatchPayload::ZTMessagesBatchPayload(std::vector<std::shared_ptr<ZTMessage>> messages)
    : messages_(std::move(messages)), payloadData_(pack(messages_))
{
}

ZTEKObjectMapping ZTMessagesBatchPayload::objectMapping()
{
    return ZTEKObjectMapping::mappingForClass<Self>(nullptr);
}

std::shared_ptr<const platform::Bytes> ZTMessagesBatchPayload::pack(const std::vector<std::shared_ptr<ZTMessage>>& messages)
{
    // Each event's map is written straight into the batch's buffer, not into one of its own first.
    auto writer = std::make_shared<ZTMessagePackWriter>();
    ZTSerializer serializer(writer);
    writer->beginWrite();
    if (!writer->appendArrayOfSize(messages.size()))
        return nullptr;
    for (const auto& message : messages) {
        if (!message || !message->payload() || !writer->appendDictionaryOfSize(3) || !writer->appendObject("payload"))
            return nullptr;
        if (!serializer.serialize(*message->payload(), message->payload()->classMapping(), nullptr))
            return nullptr;
        if (!writer->appendKey("timestamp", uint64_t(message->timestamp())) || !writer->appendKey("id", message->messageId()))
            return nullptr;
    }
    return writer->result();
}
