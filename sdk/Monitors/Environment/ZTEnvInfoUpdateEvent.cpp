#include "Monitors/Environment/ZTEnvInfoUpdateEvent.h"

ZTEKObjectMapping ZTEnvInfoUpdateEvent::objectMapping()
{
    return ZTEKObjectMapping::mappingForClass<Self>([](auto& mapping) { mapping.hasOne("info", &Self::info); });
}
