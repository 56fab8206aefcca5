#include "Monitors/FileSystem/ZTSizeResponse.h"

ZTEKObjectMapping ZTSizeResponse::objectMapping()
{
    return ZTEKObjectMapping::mappingForClass<Self>([](auto& mapping) { mapping.map("size", &Self::size_); });
}
