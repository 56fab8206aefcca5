#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Core/ObjectMapping/ZTModel.h"
#include "Core/Protocol/MessageCodec/ZTPayloadInfoProtocol.h"
#include "Monitors/Performance/Providers/ZTBatteryInfo.h"
#include "Monitors/Performance/Providers/ZTCPUUsageInfo.h"
#include "Monitors/Performance/Providers/ZTDiskUsageInfo.h"
#include "Monitors/Performance/Providers/ZTMemoryUsageInfo.h"
#include "Monitors/Performance/Providers/ZTNetworkUsageInfo.h"

// One sample of the process: {"fps", "cpu", "network", "memoryInfo", "diskIO", "battery"}. A part
// that could not be measured travels as nil.
class ZTPerformanceEvent final : public ZTModel<ZTPerformanceEvent, "ZTPerformanceEvent">, public ZTPayloadInfoProtocol {
public:
    ZTPerformanceEvent() = default;
    ZTPerformanceEvent(std::shared_ptr<ZTCPUUsageInfo> cpuUsage, std::shared_ptr<ZTMemoryUsageInfo> memoryUsageInfo,
                       std::shared_ptr<ZTNetworkUsageInfo> networkUsageInfo, std::shared_ptr<ZTDiskUsageInfo> diskUsageInfo,
                       int64_t fps, std::shared_ptr<ZTBatteryInfo> batteryInfo);

    static ZTEKObjectMapping objectMapping();
    std::string payloadId() const override { return "performance"; }

    int64_t fps = 0;
    std::shared_ptr<ZTCPUUsageInfo> CPUUsageInfo;
    std::shared_ptr<ZTNetworkUsageInfo> networkUsageInfo;
    std::shared_ptr<ZTMemoryUsageInfo> memoryUsageInfo;
    std::shared_ptr<ZTDiskUsageInfo> diskUsageInfo;
    std::shared_ptr<ZTBatteryInfo> batteryInfo;
};
