#pragma once

#include <memory>

#include "Core/Protocol/MessageCodec/ZTMessage.h"
#include "Core/Utilities/ZTReadMostlyPointer.h"

// Where the senders hand their messages: the message gateway, which sends a response at once and
// queues everything else.
class ZTMessageSending {
public:
    // What an event sender holds instead of the gateway: it reaches the gateway while it lives
    // without a reference count that every host thread shares, and reaches nothing afterwards.
    using SenderLink = ZTReadMostlyPointer<ZTMessageSending>;

    ZTMessageSending();
    virtual ~ZTMessageSending();
    ZTMessageSending(const ZTMessageSending&) = delete;
    ZTMessageSending& operator=(const ZTMessageSending&) = delete;

    virtual void sendMessage(const std::shared_ptr<ZTMessage>& message) = 0;
    // An event made for this call alone, handed over by value so that the host's thread need not
    // allocate a shared message; by default it is sent as one.
    virtual void sendEventMessage(ZTMessage event);

    const std::shared_ptr<SenderLink>& senderLink() const { return senderLink_; }

protected:
    // An implementation calls it first in its destructor, before any of its own members go: it
    // returns once no sender is inside sendMessage, and no later send reaches this object.
    void disconnectSenders();

private:
    const std::shared_ptr<SenderLink> senderLink_ = std::make_shared<SenderLink>();
};
