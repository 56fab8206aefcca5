#pragma once

#include <memory>
#include <string>

#include "Core/MessageProcessing/MessageGateway/ZTMessageSending.h"
#include "Core/ObjectMapping/ZTSerializable.h"
#include "platform/values/Value.h"

// How a monitor sends an event: wrapped in a message of type 10 named "<monitor id>.<payload id>"
// and put into the gateway's queue. Called from any thread.
class ZTEventSender {
public:
    // The gateway is not kept alive: events after it is gone are dropped.
    explicit ZTEventSender(std::weak_ptr<ZTMessageSending> messageGateway);
    virtual ~ZTEventSender() = default;

    // The event must also adopt ZTPayloadInfoProtocol; one that does not, or whose payload id holds
    // a ".", is dropped without a log.
    virtual void sendEventWithMonitorId(const std::string& monitorId, std::shared_ptr<const ZTSerializable> event,
                                        const zentari::platform::Array& channelIds);

private:
    // Null when the gateway was already gone at construction.
    std::shared_ptr<ZTMessageSending::SenderLink> gatewayLink_;
};
