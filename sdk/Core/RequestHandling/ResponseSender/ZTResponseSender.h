#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Core/MessageProcessing/MessageGateway/ZTMessageSending.h"
#include "Core/ObjectMapping/ZTSerializable.h"
#include "Core/RequestHandling/ZTRequest.h"
#include "platform/values/Error.h"

// How a monitor answers a request: a response message addressed to the channel the request came
// on, handed to the gateway. May be called from any thread, also long after the request arrived.
class ZTResponseSender {
public:
    // The gateway is held weakly: answers after it is gone are dropped.
    explicit ZTResponseSender(std::weak_ptr<ZTMessageSending> messageGateway);

    // A success carrying the object as "data"; without an object, a failure without error text.
    void respondWithObject(std::shared_ptr<const ZTSerializable> object, const ZTRequest& request);
    // A failure carrying the error's localized description.
    void respondWithError(const zentari::platform::Error& error, const ZTRequest& request);

    // Type 31 for a system request, else 30; id "<request name>.response"; the request's channels;
    // status 1 exactly when there is data.
    std::shared_ptr<ZTMessage> responseMessageForRequest(const ZTRequest& request, std::shared_ptr<const ZTSerializable> responseData,
                                                         std::optional<std::string> errorString) const;

private:
    void send(const std::shared_ptr<ZTMessage>& message) const;

    std::weak_ptr<ZTMessageSending> messageGateway_;
};
