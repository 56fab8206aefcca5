#pragma once

#include <string>

#include "Core/RequestHandling/ZTRequest.h"

// "ios-core-data.get-model-info" {"modelUuid": a coordinator's id}: describes that coordinator's model.
class ZTCDModelRequest : public ZTRequest {
public:
    static ZTMessageID requestName() { return ZTMessageID("ios-core-data.get-model-info"); }

    explicit ZTCDModelRequest(const ZTPacket& packet);

    const std::string& pscUUID() const { return pscUUID_; }

private:
    std::string pscUUID_;
};
