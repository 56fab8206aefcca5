#include "Monitors/Performance/Providers/ZTNetworkUsageProvider.h"

#include <cstdint>

#include "Core/Environment/Logger/ZTLogger.h"

ZTNetworkUsageProvider::ZTNetworkUsageProvider(std::shared_ptr<const zentari::platform::ProcessFacts> facts, std::shared_ptr<zentari::platform::DispatchClock> clock)
    : facts_(std::move(facts)), downloadSampler_(ZTDataSampler::defaultSampler(clock)), uploadSampler_(ZTDataSampler::defaultSampler(clock))
{
}

std::shared_ptr<ZTNetworkUsageInfo> ZTNetworkUsageProvider::networkUsage()
{
    zentari::platform::Error error;
    auto interfaces = facts_->interfaceCounters(&error);
    if (!interfaces) {
        ZT_LOG_EXTRA(ZTLogLevel::Warning, "PERF-MONITOR", (zentari::platform::Map{{"ERROR", error.localizedDescription()}}), "Failed to call 'getifaddrs'");
        return nullptr;
    }
    uint64_t received = 0;
    uint64_t sent = 0;
    for (const auto& interface : *interfaces) {
        if (!isMeasuredInterface(interface.name))
            continue;
        received += interface.receivedBytes;
        sent += interface.sentBytes;
    }
    downloadSampler_->recordSample(int64_t(received));
    uploadSampler_->recordSample(int64_t(sent));

    auto info = std::make_shared<ZTNetworkUsageInfo>();
    info->downloadSpeed = int64_t(downloadSampler_->currentSpeed());
    info->uploadSpeed = int64_t(uploadSampler_->currentSpeed());
    return info;
}

bool ZTNetworkUsageProvider::isMeasuredInterface(std::string_view name)
{
    for (std::string_view prefix : {"en", "eth", "wl", "ww", "pdp_ip"}) {
        if (name.starts_with(prefix))
            return true;
    }
    return false;
}
