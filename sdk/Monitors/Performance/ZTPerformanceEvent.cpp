#include "Monitors/Performance/ZTPerformanceEvent.h"

ZTPerformanceEvent::ZTPerformanceEvent(std::shared_ptr<ZTCPUUsageInfo> cpuUsage, std::shared_ptr<ZTMemoryUsageInfo> memoryUsageInfo,
                                       std::shared_ptr<ZTNetworkUsageInfo> networkUsageInfo,
                                       std::shared_ptr<ZTDiskUsageInfo> diskUsageInfo, int64_t fps,
                                       std::shared_ptr<ZTBatteryInfo> batteryInfo)
    : fps(fps),
      CPUUsageInfo(std::move(cpuUsage)),
      networkUsageInfo(std::move(networkUsageInfo)),
      memoryUsageInfo(std::move(memoryUsageInfo)),
      diskUsageInfo(std::move(diskUsageInfo)),
      batteryInfo(std::move(batteryInfo))
{
}

ZTEKObjectMapping ZTPerformanceEvent::objectMapping()
{
    return ZTEKObjectMapping::mappingForClass<Self>([](auto& mapping) {
        mapping.map("fps", &Self::fps);
        mapping.hasOne("cpu", &Self::CPUUsageInfo);
        mapping.hasOne("network", &Self::networkUsageInfo);
        mapping.hasOne("memoryInfo", &Self::memoryUsageInfo);
        mapping.hasOne("diskIO", &Self::diskUsageInfo);
        mapping.hasOne("battery", &Self::batteryInfo);
    });
}
