#include "Monitors/HTTP/Model/ZTHTTPResponseEvent.h"

ZTEKObjectMapping ZTHTTPResponseEvent::objectMapping()
{
    return ZTEKObjectMapping::mappingForClass<Self>([](auto& mapping) {
        mapping.map("large_body", &Self::isLargeBody_);
        mapping.hasOne("response", &Self::responseInfo_);
    });
}
