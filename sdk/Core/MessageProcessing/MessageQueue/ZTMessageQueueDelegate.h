#pragma once

#include <memory>
#include <vector>

#include "Core/Protocol/MessageCodec/ZTMessage.h"

class ZTMessageQueue;

// Receives the queue's groups when it is flushed: the message gateway.
class ZTMessageQueueDelegate {
public:
    virtual ~ZTMessageQueueDelegate() = default;

    // One group's messages, in the order they were put, handed over with the group; called on the
    // queue's events queue, once per group of the flush.
    virtual void messageQueue(ZTMessageQueue& queue, std::vector<ZTMessage> messages) = 0;
};
