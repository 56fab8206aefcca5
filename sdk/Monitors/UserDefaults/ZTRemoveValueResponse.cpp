#include "Monitors/UserDefaults/ZTRemoveValueResponse.h"

ZTEKObjectMapping ZTRemoveValueResponse::objectMapping()
{
    return ZTEKObjectMapping::mappingForClass<Self>([](auto& mapping) { mapping.map("key", &Self::key); });
}
