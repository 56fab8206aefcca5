#include "Monitors/UserDefaults/ZTDefaultsContent.h"

#include "Monitors/UserDefaults/ZTDefaultsValueMapping.h"

ZTEKObjectMapping ZTDefaultsContent::objectMapping()
{
    return ZTEKObjectMapping::mappingForClass<Self>(
        [](auto& mapping) { ZTDefaultsValueMapping::mapWrapped(mapping, "contents", &Self::contents); });
}
