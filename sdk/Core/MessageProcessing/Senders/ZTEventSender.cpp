#include "Core/MessageProcessing/Senders/ZTEventSender.h"

#include "Core/Protocol/MessageCodec/ZTPayloadInfoProtocol.h"
#include "Core/Utilities/ZTTimestampProvider.h"

ZTEventSender::ZTEventSender(std::weak_ptr<ZTMessageSending> messageGateway) : messageGateway_(std::move(messageGateway)) {}

void ZTEventSender::sendEventWithMonitorId(const std::string& monitorId, std::shared_ptr<const ZTSerializable> event,
                                           const platform::Array& channelIds)
{
    auto info = dynamic_cast<const ZTPayloadInfoProtocol*>(event.get());
    if (!info)
        return;
    std::string payloadId = info->payloadId();
    if (payloadId.find('.') != std::string::npos)
        return;
    auto gateway = messageGateway_.lock();
    if (!gateway)
        return;
    auto message = std::make_shared<ZTMessage>(ZTMessageTypeEvent, monitorId + "." + payloadId, std::move(event),
                                               channelIds, ZTTimestampProvider().timestampMsec());
    gateway->sendMessage(message);
}
