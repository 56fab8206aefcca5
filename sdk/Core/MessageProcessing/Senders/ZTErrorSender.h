#pragma once

#include <memory>
#include <string>

#include "Core/MessageProcessing/MessageGateway/ZTMessageSending.h"
#include "Core/RequestHandling/ZTRequest.h"
#include "platform/values/Error.h"

// How a monitor answers a request with a failure: a response of type 30 with status 0 and the
// error text, handed to the gateway, which sends it at once.
class ZTErrorSender {
public:
    static constexpr int kMaximumUnderlyingErrors = 16;

    explicit ZTErrorSender(std::shared_ptr<ZTMessageSending> messageGateway);
    virtual ~ZTErrorSender() = default;

    // The error's description, then one line per underlying error.
    virtual void respondWithError(const zentari::platform::Error& error, const ZTRequest& request);
    virtual void respondWithErrorString(const std::string& text, const ZTRequest& request);

    // The text sent for an error: its description and "\n" + each underlying error's, at most 16 deep.
    static std::string errorText(const zentari::platform::Error& error);

    // The failure "Response of N bytes exceeds the frame limit of L bytes", of type 30, for the
    // request that the response answers; null when the message is not a response.
    static std::shared_ptr<ZTMessage> refusalOfOversizedResponse(const ZTMessage& response, size_t frameSize, size_t frameLimit);

private:
    static std::shared_ptr<ZTMessage> failureMessage(const zentari::platform::Value& requestID, const std::string& messageID,
                                                     const zentari::platform::Array& channelIDs, const std::string& text);
    void respond(const std::string& text, const ZTRequest& request);

    std::shared_ptr<ZTMessageSending> messageGateway_;
};
