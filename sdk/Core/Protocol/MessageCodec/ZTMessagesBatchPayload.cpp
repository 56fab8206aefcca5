#include "Core/Protocol/MessageCodec/ZTMessagesBatchPayload.h"

#include "Core/MessagePack/ZTMessagePackWriter.h"
#include "Core/ObjectMapping/ZTSerializer.h"

ZTMessagesBatchPayload::ZTMessagesBatchPayload(std::vector<ZTMessage> messages)
    : ZTMessagesBatchPayload(std::move(messages), std::make_shared<ZTMessagePackWriter>())
{
}

ZTMessagesBatchPayload::ZTMessagesBatchPayload(std::vector<ZTMessage> messages,
                                               const std::shared_ptr<ZTMessagePackWriter>& writer)
    : messages_(std::move(messages)), payloadData_(pack(messages_, writer))
{
}

ZTEKObjectMapping ZTMessagesBatchPayload::objectMapping()
{
    return ZTEKObjectMapping::mappingForClass<Self>(nullptr);
}

std::shared_ptr<const zentari::platform::Bytes> ZTMessagesBatchPayload::pack(const std::vector<ZTMessage>& messages,
                                                                    const std::shared_ptr<ZTMessagePackWriter>& writer)
{
    // Each event's map is written straight into the body, not into a buffer of its own first, and
    // the body is framed as it is written, so the codec sends it without a copy.
    ZTSerializer serializer(writer);
    writer->beginWrite();
    if (!writer->appendArrayOfSize(1) || !writer->appendArrayOfSize(messages.size()))
        return nullptr;
    for (const auto& message : messages) {
        if (!message.payload() || !writer->appendDictionaryOfSize(3) || !writer->appendObject("payload"))
            return nullptr;
        if (!serializer.serialize(*message.payload(), message.payload()->classMapping(), nullptr))
            return nullptr;
        if (!writer->appendEntry("timestamp", ZTWireScalar::ofUnsigned(uint64_t(message.timestamp()))) ||
            !writer->appendEntry("id", ZTWireScalar::ofText(message.messageId())))
            return nullptr;
    }
    return writer->result();
}
