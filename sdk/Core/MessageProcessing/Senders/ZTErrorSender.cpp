#include "Core/MessageProcessing/Senders/ZTErrorSender.h"

#include "Core/Environment/Logger/ZTLogger.h"
#include "Core/RequestHandling/ResponseSender/ZTResponsePayload.h"
#include "Core/RequestHandling/ZTRequestClass.h"
#include "Core/Utilities/ZTTimestampProvider.h"
#include "platform/text/Format.h"

namespace {

int requestNumber(const ZTRequest& request)
{
    return static_cast<int>(request.requestID().int64().value_or(0));
}

std::string describedText(const zentari::platform::Error& error)
{
    auto text = error.userInfo().get(zentari::platform::Error::kLocalizedDescriptionKey).string();
    return text ? *text : "";
}

}  // namespace

ZTErrorSender::ZTErrorSender(std::shared_ptr<ZTMessageSending> messageGateway) : messageGateway_(std::move(messageGateway)) {}

std::string ZTErrorSender::errorText(const zentari::platform::Error& error)
{
    std::string text = describedText(error);
    const zentari::platform::Error* underlying = error.underlyingError();
    // The walk is bounded so that a pathological chain cannot make the answer unbounded.
    for (int depth = 0; underlying && depth < kMaximumUnderlyingErrors; ++depth) {
        text += "\n" + describedText(*underlying);
        underlying = underlying->underlyingError();
    }
    return text;
}

void ZTErrorSender::respondWithError(const zentari::platform::Error& error, const ZTRequest& request)
{
    respond(errorText(error), request);
    ZT_LOG(ZTLogLevel::Routine, "REQUEST-FLOW", "Responding with error: %@ to request: %@, ID: %i", error,
           request.requestClass().requestName().description(), requestNumber(request));
}

void ZTErrorSender::respondWithErrorString(const std::string& text, const ZTRequest& request)
{
    respond(text, request);
    ZT_LOG(ZTLogLevel::Routine, "REQUEST-FLOW", "Responding with error '%@' to request: %@, ID: %i", text,
           request.requestClass().requestName().description(), requestNumber(request));
}

std::shared_ptr<ZTMessage> ZTErrorSender::refusalOfOversizedResponse(const ZTMessage& response, size_t frameSize, size_t frameLimit)
{
    auto answered = std::dynamic_pointer_cast<const ZTResponsePayload>(response.payload());
    if (!answered || (response.type() != ZTMessageTypeResponse && response.type() != ZTMessageTypeSystemResponse))
        return nullptr;
    std::string text = zentari::platform::format("Response of %lu bytes exceeds the frame limit of %lu bytes", uint64_t(frameSize), uint64_t(frameLimit));
    return failureMessage(answered->requestId(), response.messageId(), response.channelIds(), text);
}

std::shared_ptr<ZTMessage> ZTErrorSender::failureMessage(const zentari::platform::Value& requestID, const std::string& messageID,
                                                         const zentari::platform::Array& channelIDs, const std::string& text)
{
    auto payload = std::make_shared<ZTResponsePayload>(requestID, uint64_t(0), nullptr, text);
    return std::make_shared<ZTMessage>(ZTMessageTypeResponse, messageID, std::move(payload), channelIDs, ZTTimestampProvider().timestampMsec());
}

void ZTErrorSender::respond(const std::string& text, const ZTRequest& request)
{
    auto message = failureMessage(request.requestID(), request.requestClass().requestName().rawID() + ".response", request.channelIDs(), text);
    if (messageGateway_)
        messageGateway_->sendMessage(message);
}
