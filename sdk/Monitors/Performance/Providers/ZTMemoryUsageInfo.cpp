#include "Monitors/Performance/Providers/ZTMemoryUsageInfo.h"

#include "Monitors/Performance/Providers/ZTUsageNumber.h"

ZTEKObjectMapping ZTMemoryUsageInfo::objectMapping()
{
    return ZTEKObjectMapping::mappingForClass<Self>([](auto& mapping) {
        mapping.map("total", &Self::total, ZTUsageNumber::valueBlock(), ZTUsageNumber::reverseBlock());
        mapping.map("used", &Self::used, ZTUsageNumber::valueBlock(), ZTUsageNumber::reverseBlock());
    });
}
