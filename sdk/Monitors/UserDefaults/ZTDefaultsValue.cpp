#include "Monitors/UserDefaults/ZTDefaultsValue.h"

#include "Monitors/UserDefaults/ZTDefaultsValueMapping.h"

ZTEKObjectMapping ZTDefaultsValue::objectMapping()
{
    return ZTEKObjectMapping::mappingForClass<Self>([](auto& mapping) {
        mapping.map("key", &Self::key);
        ZTDefaultsValueMapping::mapWrapped(mapping, "value", &Self::value);
    });
}
