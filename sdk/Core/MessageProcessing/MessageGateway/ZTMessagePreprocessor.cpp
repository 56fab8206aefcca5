#include "Core/MessageProcessing/MessageGateway/ZTMessagePreprocessor.h"

#include <algorithm>

ZTMessagePreprocessor::ZTMessagePreprocessor(std::shared_ptr<ZTCounter> sequenceIDGenerator)
    : sequenceIDGenerator_(std::move(sequenceIDGenerator))
{
}

std::vector<std::shared_ptr<ZTMessage>> ZTMessagePreprocessor::preprocessMessages(std::vector<ZTMessage> messages) const
{
    std::vector<std::shared_ptr<ZTMessage>> processed;
    std::vector<ZTMessage> events;
    auto isEvent = [](const ZTMessage& message) { return message.type() == ZTMessageTypeEvent; };
    if (std::all_of(messages.begin(), messages.end(), isEvent)) {
        // A group of events alone, the usual case, becomes the batch as it is.
        events = std::move(messages);
    } else {
        for (auto& message : messages) {
            if (isEvent(message))
                events.push_back(std::move(message));
            else
                processed.push_back(std::make_shared<ZTMessage>(std::move(message)));
        }
    }
    if (!events.empty()) {
        auto batch = ZTMessage::batchMessageWithMessages(std::move(events), batchWriter_);
        batch->setSequenceID(sequenceIDGenerator_->increment());
        processed.push_back(std::move(batch));
    }
    return processed;
}
