#include "Monitors/HTTP/Model/ZTHTTPRequestSize.h"

ZTEKObjectMapping ZTHTTPRequestSize::objectMapping()
{
    return ZTEKObjectMapping::mappingForClass<Self>([](auto& mapping) {
        mapping.map("body", &Self::bodySize_);
        mapping.map("headers", &Self::headersSize_);
    });
}
