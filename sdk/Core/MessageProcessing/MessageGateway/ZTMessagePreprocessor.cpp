#include "Core/MessageProcessing/MessageGateway/ZTMessagePreprocessor.h"

ZTMessagePreprocessor::ZTMessagePreprocessor(std::shared_ptr<ZTCounter> sequenceIDGenerator)
    : sequenceIDGenerator_(std::move(sequenceIDGenerator))
{
}

std::vector<std::shared_ptr<ZTMessage>> ZTMessagePreprocessor::preprocessMessages(const std::vector<std::shared_ptr<ZTMessage>>& messages) const
{
    std::vector<std::shared_ptr<ZTMessage>> processed;
    std::vector<std::shared_ptr<ZTMessage>> events;
    for (const auto& message : messages) {
        if (!message)
            continue;
        if (message->type() == ZTMessageTypeEvent)
            events.push_back(message);
        else
            processed.push_back(message);
    }
    if (!events.empty()) {
        auto batch = ZTMessage::batchMessageWithMessages(std::move(events), batchWriter_);
        batch->setSequenceID(sequenceIDGenerator_->increment());
        processed.push_back(std::move(batch));
    }
    return processed;
}
