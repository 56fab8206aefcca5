#include "Monitors/CoreData/Responses/ZTCDInfoResponse.h"

ZTEKObjectMapping ZTCDInfoResponse::objectMapping()
{
    return ZTEKObjectMapping::mappingForClass<Self>([](auto& mapping) { mapping.map("info", &Self::responseInfo); });
}
