#include "Monitors/FileSystem/ZTItemContentResponse.h"

ZTEKObjectMapping ZTItemContentResponse::objectMapping()
{
    return ZTEKObjectMapping::mappingForClass<Self>([](auto& mapping) { mapping.map("content", &Self::content_); });
}
