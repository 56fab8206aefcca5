#pragma once

#include <memory>
#include <vector>

#include "Core/Protocol/MessageCodec/ZTMessage.h"
#include "Core/Utilities/ZTCounter.h"

// Turns one flushed group into the messages that leave as frames: every message that is not an
// event, in its order, then the group's events folded into one batch that takes the next sequence
// id.
class ZTMessagePreprocessor {
public:
    explicit ZTMessagePreprocessor(std::shared_ptr<ZTCounter> sequenceIDGenerator);

    std::vector<std::shared_ptr<ZTMessage>> preprocessMessages(std::vector<ZTMessage> messages) const;

    const std::shared_ptr<ZTCounter>& sequenceIDGenerator() const { return sequenceIDGenerator_; }

private:
    std::shared_ptr<ZTCounter> sequenceIDGenerator_;
    // Only flushed groups hold events, and they come one at a time from the events queue: one
    // writer packs every batch, over the same buffer once the batch before has gone.
    const std::shared_ptr<ZTMessagePackWriter> batchWriter_ = std::make_shared<ZTMessagePackWriter>();
};
