#include "Monitors/UserDefaults/ZTDefaultsContentEvent.h"

ZTEKObjectMapping ZTDefaultsContentEvent::objectMapping()
{
    return ZTEKObjectMapping::mappingForClass<Self>([](auto& mapping) { mapping.map("content", &Self::content); });
}
