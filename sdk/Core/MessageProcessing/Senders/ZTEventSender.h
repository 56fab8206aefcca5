#pragma once

#include <memory>
#include <string>

#include "Core/MessageProcessing/MessageGateway/ZTMessageSending.h"
#include "Core/ObjectMapping/ZTSerializable.h"
#include "Core/Utilities/ZTReadMostlyPointer.h"
#include "platform/values/Value.h"

// How a monitor sends an event: wrapped in a message of type 10 named "<monitor id>.<payload id>"
// and put into the gateway's queue. Called from any thread.
class ZTEventSender {
public:
    // What a monitor holds instead of the sender: it reaches the sender while it lives without a
    // reference count that every host thread shares, and reaches nothing afterwards.
    using Link = ZTReadMostlyPointer<ZTEventSender>;

    // The gateway is not kept alive: events after it is gone are dropped.
    explicit ZTEventSender(std::weak_ptr<ZTMessageSending> messageGateway);
    // Returns once no send through the link is in progress. A subclass would have to disconnect the
    // link first in its own destructor, before its members go.
    virtual ~ZTEventSender();
    ZTEventSender(const ZTEventSender&) = delete;
    ZTEventSender& operator=(const ZTEventSender&) = delete;

    const std::shared_ptr<Link>& link() const { return link_; }

    // The event must also adopt ZTPayloadInfoProtocol; one that does not, or whose payload id holds
    // a ".", is dropped without a log.
    virtual void sendEventWithMonitorId(const std::string& monitorId, std::shared_ptr<const ZTSerializable> event,
                                        const zentari::platform::Array& channelIds);

private:
    // Null when the gateway was already gone at construction.
    std::shared_ptr<ZTMessageSending::SenderLink> gatewayLink_;
    const std::shared_ptr<Link> link_ = std::make_shared<Link>();
};
