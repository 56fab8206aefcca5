#include "Core/RequestHandling/ResponseSender/ZTResponseSender.h"

#include "Core/Environment/Logger/ZTLogger.h"
#include "Core/RequestHandling/ResponseSender/ZTResponsePayload.h"
#include "Core/RequestHandling/ZTRequestClass.h"
#include "Core/Utilities/ZTTimestampProvider.h"

namespace {

int requestNumber(const ZTRequest& request)
{
    return static_cast<int>(request.requestID().int64().value_or(0));
}

}  // namespace

ZTResponseSender::ZTResponseSender(std::weak_ptr<ZTMessageSending> messageGateway) : messageGateway_(std::move(messageGateway)) {}

void ZTResponseSender::respondWithObject(std::shared_ptr<const ZTSerializable> object, const ZTRequest& request)
{
    ZT_LOG(ZTLogLevel::Routine, "REQUEST-FLOW", "Responding with object: %@ to request: %@, ID: %i", object ? object->description() : "(null)",
           request.requestClass().requestName().description(), requestNumber(request));
    send(responseMessageForRequest(request, std::move(object), std::nullopt));
}

void ZTResponseSender::respondWithError(const zentari::platform::Error& error, const ZTRequest& request)
{
    ZT_LOG(ZTLogLevel::Routine, "REQUEST-FLOW", "Responding with error: %@ to request: %@, ID: %i", error,
           request.requestClass().requestName().description(), requestNumber(request));
    send(responseMessageForRequest(request, nullptr, error.localizedDescription()));
}

std::shared_ptr<ZTMessage> ZTResponseSender::responseMessageForRequest(const ZTRequest& request,
                                                                       std::shared_ptr<const ZTSerializable> responseData,
                                                                       std::optional<std::string> errorString) const
{
    uint64_t status = responseData ? 1 : 0;
    auto payload = std::make_shared<ZTResponsePayload>(request.requestID(), status, std::move(responseData), std::move(errorString));
    ZTMessageType type = request.isSystem() ? ZTMessageTypeSystemResponse : ZTMessageTypeResponse;
    return std::make_shared<ZTMessage>(type, request.requestClass().requestName().rawID() + ".response", std::move(payload),
                                       request.channelIDs(), ZTTimestampProvider().timestampMsec());
}

void ZTResponseSender::send(const std::shared_ptr<ZTMessage>& message) const
{
    if (auto gateway = messageGateway_.lock())
        gateway->sendMessage(message);
}
