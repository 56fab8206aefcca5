#include "Monitors/Log/ZTLogMonitorEvent.h"

#include "Core/ObjectMapping/ZTEKMappingBuilder.h"
#include "Core/ObjectMapping/ZTEKObjectMapping.h"

ZTEKObjectMapping ZTLogMonitorEvent::objectMapping()
{
    return ZTEKObjectMapping::mappingForClass<Self>([](auto& mapping) {
        mapping.map("message", &Self::message);
        mapping.map("level", &Self::level);
    });
}

std::string ZTLogMonitorEvent::className() const
{
    return kClassName;
}

bool ZTLogMonitorEvent::isKindOf(std::string_view name) const
{
    return name == kClassName || ZTSerializable::isKindOf(name);
}

ZTEKObjectMapping ZTLogMonitorEvent::classMapping() const
{
    return ZTEKObjectMapping::ofClass<ZTLogMonitorEvent>();
}
