#include "Monitors/Commands/ZTCommandArgumentInfo.h"

#include "Monitors/Commands/ZTCommandsConstants.h"

ZTEKObjectMapping ZTCommandArgumentInfo::objectMapping()
{
    return ZTEKObjectMapping::mappingForClass<Self>([](auto& mapping) {
        mapping.map(kZTCommandArgumentNameKey, &Self::name_);
        mapping.map(kZTCommandArgumentTypeKey, &Self::type_);
        mapping.map("isRequired", &Self::isRequired_);
    });
}
