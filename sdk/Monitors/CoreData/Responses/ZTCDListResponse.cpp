#include "Monitors/CoreData/Responses/ZTCDListResponse.h"

ZTEKObjectMapping ZTCDListResponse::objectMapping()
{
    return ZTEKObjectMapping::mappingForClass<Self>([](auto& mapping) {
        mapping.map("info", &Self::responsesList);
        mapping.map("count", &Self::count);
    });
}
