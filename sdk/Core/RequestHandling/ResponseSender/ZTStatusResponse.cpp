#include "Core/RequestHandling/ResponseSender/ZTStatusResponse.h"

ZTEKObjectMapping ZTStatusResponse::objectMapping()
{
    return ZTEKObjectMapping::mappingForClass<Self>([](auto& mapping) { mapping.map("success", &Self::status_); });
}
