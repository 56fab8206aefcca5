#pragma once

#include <memory>
#include <string_view>

#include "Monitors/Performance/Providers/ZTDataSampler.h"
#include "Monitors/Performance/Providers/ZTNetworkUsageInfo.h"
#include "platform/process/ProcessFacts.h"

// The machine's traffic over its wired, Wi-Fi and cellular interfaces, as speeds between calls.
// The first call after the provider is made gives speeds of 0.
class ZTNetworkUsageProvider {
public:
    // The speeds are measured over the seconds of the clock.
    ZTNetworkUsageProvider(std::shared_ptr<const zentari::platform::ProcessFacts> facts, std::shared_ptr<zentari::platform::DispatchClock> clock);

    // None, with a warning logged, when the interfaces cannot be listed.
    std::shared_ptr<ZTNetworkUsageInfo> networkUsage();

    // Wired and Wi-Fi ("en", "eth", "wl") and cellular ("ww", "pdp_ip") interfaces count; loopback,
    // tunnels, bridges and virtual links do not, so traffic inside the machine is not counted twice.
    static bool isMeasuredInterface(std::string_view name);

private:
    std::shared_ptr<const zentari::platform::ProcessFacts> facts_;
    std::shared_ptr<ZTDataSampler> downloadSampler_;
    std::shared_ptr<ZTDataSampler> uploadSampler_;
};
