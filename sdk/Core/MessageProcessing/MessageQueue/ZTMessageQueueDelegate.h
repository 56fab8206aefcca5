#pragma once

#include <memory>
#include <vector>

#include "Core/Protocol/MessageCodec/ZTMessage.h"

class ZTMessageQueue;

// Receives the queue's groups when it is flushed: the message gateway.
class ZTMessageQueueDelegate {
public:
    virtual ~ZTMessageQueueDelegate() = default;

    // One group's messages, in the order they were put; called on the queue's events queue, once per
    // group of the flush.
    virtual void messageQueue(ZTMessageQueue& queue, const std::vector<std::shared_ptr<ZTMessage>>& messages) = 0;
};
