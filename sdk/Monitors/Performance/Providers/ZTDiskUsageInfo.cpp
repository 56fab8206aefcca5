#include "Monitors/Performance/Providers/ZTDiskUsageInfo.h"

#include "Monitors/Performance/Providers/ZTUsageNumber.h"

ZTEKObjectMapping ZTDiskUsageInfo::objectMapping()
{
    return ZTEKObjectMapping::mappingForClass<Self>([](auto& mapping) {
        mapping.map("default.readSpeed", &Self::readSpeed, ZTUsageNumber::valueBlock(), ZTUsageNumber::reverseBlock());
        mapping.map("default.writeSpeed", &Self::writeSpeed, ZTUsageNumber::valueBlock(), ZTUsageNumber::reverseBlock());
    });
}
