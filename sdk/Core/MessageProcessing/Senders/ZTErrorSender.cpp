#include "Core/MessageProcessing/Senders/ZTErrorSender.h"

#include "Core/Environment/Logger/ZTLogger.h"
#include "Core/RequestHandling/ResponseSender/ZTResponsePayload.h"
#include "Core/RequestHandling/ZTRequestClass.h"
#include "Core/Utilities/ZTTimestampProvider.h"

namespace {

int requestNumber(const ZTRequest& request)
{
    return static_cast<int>(request.requestID().int64().value_or(0));
}

std::string describedText(const platform::Error& error)
{
    auto text = error.userInfo().get(platform::Error::kLocalizedDescriptionKey).string();
    return text ? *text : "";
}

}  // namespace

ZTErrorSender::ZTErrorSender(std::shared_ptr<ZTMessageSending> messageGateway) : messageGateway_(std::move(messageGateway)) {}

std::string ZTErrorSender::errorText(const platform::Error& error)
{
    std::string text = describedText(error);
    const platform::Error* underlying = error.underlyingError();
    // The walk is bounded so that a pathological chain cannot make the answer unbounded.
    for (int depth = 0; underlying && depth < kMaximumUnderlyingErrors; ++depth) {
        text += "\n" + describedText(*underlying);
        underlying = underlying->underlyingError();
    }
    return text;
}

void ZTErrorSender::respondWithError(const platform::Error& error, const ZTRequest& request)
{
    respond(errorText(error), request);
    ZT_LOG(1, "REQUEST-FLOW", "Responding with error: %@ to request: %@, ID: %i", error,
           request.requestClass().requestName().description(), requestNumber(request));
}

void ZTErrorSender::respondWithErrorString(const std::string& text, const ZTRequest& request)
{
    respond(text, request);
    ZT_LOG(1, "REQUEST-FLOW", "Responding with error '%@' to request: %@, ID: %i", text,
           request.requestClass().requestName().description(), requestNumber(request));
}

void ZTErrorSender::respond(const std::string& text, const ZTRequest& request)
{
    auto payload = std::make_shared<ZTResponsePayload>(request.requestID(), uint64_t(0), nullptr, text);
    auto message = std::make_shared<ZTMessage>(ZTMessageTypeResponse, request.requestClass().requestName().rawID() + ".response",
                                               std::move(payload), request.channelIDs(), ZTTimestampProvider().timestampMsec());
    if (messageGateway_)
        messageGateway_->sendMessage(message);
}
