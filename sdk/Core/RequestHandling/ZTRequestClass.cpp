#include "Core/RequestHandling/ZTRequestClass.h"

#include "Core/RequestHandling/ZTRequest.h"

std::shared_ptr<ZTRequest> ZTRequestClass::makeRequest(const ZTPacket& packet) const
{
    std::shared_ptr<ZTRequest> request = factory_(packet);
    request->requestClass_ = this;
    return request;
}
