#include "Monitors/HTTP/Model/ZTHTTPGetBodyResponse.h"

ZTEKObjectMapping ZTHTTPGetBodyResponse::objectMapping()
{
    return ZTEKObjectMapping::mappingForClass<Self>([](auto& mapping) { mapping.map("bytes", &Self::body_); });
}
