#include "Core/MessageProcessing/Senders/ZTEventSender.h"

#include "Core/Protocol/MessageCodec/ZTPayloadInfoProtocol.h"
#include "Core/Utilities/ZTTimestampProvider.h"

ZTEventSender::ZTEventSender(std::weak_ptr<ZTMessageSending> messageGateway)
{
    if (auto gateway = messageGateway.lock())
        gatewayLink_ = gateway->senderLink();
    // The link does not own the sender: its owners decide when it goes.
    link_->reset(std::shared_ptr<ZTEventSender>(this, [](ZTEventSender*) {}));
}

ZTEventSender::~ZTEventSender()
{
    link_->reset();
}

void ZTEventSender::sendEventWithMonitorId(const std::string& monitorId, std::shared_ptr<const ZTSerializable> event,
                                           const zentari::platform::Array& channelIds)
{
    auto info = dynamic_cast<const ZTPayloadInfoProtocol*>(event.get());
    if (!info)
        return;
    std::string payloadId = info->payloadId();
    if (payloadId.find('.') != std::string::npos)
        return;
    if (!gatewayLink_)
        return;
    gatewayLink_->read([&](ZTMessageSending* gateway) {
        if (!gateway)
            return;
        gateway->sendEventMessage(
            ZTMessage(ZTMessageTypeEvent, monitorId + "." + payloadId, std::move(event), channelIds, ZTTimestampProvider().timestampMsec()));
    });
}
