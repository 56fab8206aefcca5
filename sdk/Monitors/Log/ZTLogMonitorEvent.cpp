#include "Monitors/Log/ZTLogMonitorEvent.h"

ZTEKObjectMapping ZTLogMonitorEvent::objectMapping()
{
    return ZTEKObjectMapping::mappingForClass<Self>([](auto& mapping) {
        mapping.map("message", &Self::message);
        mapping.map("level", &Self::level);
    });
}
