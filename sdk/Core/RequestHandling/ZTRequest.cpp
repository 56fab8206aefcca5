#include "Core/RequestHandling/ZTRequest.h"

#include "Core/RequestHandling/ZTRequestClass.h"

ZTRequest::ZTRequest(const ZTPacket& packet) : channelIDs_(packet.metadata)
{
    const zentari::platform::Value& content = packet.payloadContent();
    requestID_ = content["id"];
    responseHash_ = content["hash"];
    if (const zentari::platform::Map* data = content["data"].map())
        requestPayload_ = *data;
}

const ZTRequestClass& ZTRequest::requestClass() const
{
    return requestClass_ ? *requestClass_ : ZTRequestClass::of<ZTRequest>();
}
