#pragma once

#include <memory>

#include "Core/Protocol/MessageCodec/ZTMessage.h"

// Where the senders hand their messages: the message gateway, which sends a response at once and
// queues everything else.
class ZTMessageSending {
public:
    virtual ~ZTMessageSending() = default;
    virtual void sendMessage(const std::shared_ptr<ZTMessage>& message) = 0;
};
