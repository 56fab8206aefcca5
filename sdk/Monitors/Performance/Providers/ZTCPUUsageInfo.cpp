#include "Monitors/Performance/Providers/ZTCPUUsageInfo.h"

#include "Monitors/Performance/Providers/ZTUsageNumber.h"

ZTEKObjectMapping ZTCPUUsageInfo::objectMapping()
{
    return ZTEKObjectMapping::mappingForClass<Self>([](auto& mapping) {
        mapping.map("temperature", &Self::temperature, ZTUsageNumber::valueBlock(), ZTUsageNumber::reverseBlock());
        mapping.map("totalUsage", &Self::totalUsage, ZTUsageNumber::valueBlock(), ZTUsageNumber::reverseBlock());
        mapping.map("usage", &Self::usage, ZTUsageNumber::valueBlock(), ZTUsageNumber::reverseBlock());
        mapping.map("cores", &Self::cores, ZTUsageNumber::valueBlock(), ZTUsageNumber::reverseBlock());
        mapping.map("processUsage", &Self::processUsage, ZTUsageNumber::valueBlock(), ZTUsageNumber::reverseBlock());
    });
}
