#include "Monitors/FileSystem/ZTListResponse.h"

ZTEKObjectMapping ZTListResponse::objectMapping()
{
    return ZTEKObjectMapping::mappingForClass<Self>([](auto& mapping) { mapping.hasMany("items", &Self::items_); });
}
