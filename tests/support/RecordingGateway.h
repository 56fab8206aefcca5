#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "Core/MessageProcessing/MessageGateway/ZTMessageSending.h"

namespace zt::test {

// Stands in for the message gateway and keeps what it was given.
class RecordingGateway : public ZTMessageSending {
public:
    ~RecordingGateway() override { disconnectSenders(); }
    void sendMessage(const std::shared_ptr<ZTMessage>& message) override
    {
        std::lock_guard lock(mutex);
        messages.push_back(message);
    }
    std::mutex mutex;
    std::vector<std::shared_ptr<ZTMessage>> messages;
};

}  // namespace zt::test
