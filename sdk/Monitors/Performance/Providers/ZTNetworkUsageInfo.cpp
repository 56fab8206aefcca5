#include "Monitors/Performance/Providers/ZTNetworkUsageInfo.h"

#include "Monitors/Performance/Providers/ZTUsageNumber.h"

ZTEKObjectMapping ZTNetworkUsageInfo::objectMapping()
{
    return ZTEKObjectMapping::mappingForClass<Self>([](auto& mapping) {
        mapping.map("downloadSpeed", &Self::downloadSpeed, ZTUsageNumber::valueBlock(), ZTUsageNumber::reverseBlock());
        mapping.map("uploadSpeed", &Self::uploadSpeed, ZTUsageNumber::valueBlock(), ZTUsageNumber::reverseBlock());
        mapping.map("totalUploaded", &Self::totalUploaded, ZTUsageNumber::valueBlock(), ZTUsageNumber::reverseBlock());
        mapping.map("totalDownloaded", &Self::totalDownloaded, ZTUsageNumber::valueBlock(), ZTUsageNumber::reverseBlock());
    });
}
