#pragma once

#include <memory>

#include "Monitors/Performance/Providers/ZTDataSampler.h"
#include "Monitors/Performance/Providers/ZTDiskUsageInfo.h"
#include "platform/process/ProcessFacts.h"

// The process's storage traffic as speeds between calls. The first call after the provider is
// made gives speeds of 0.
class ZTDiskIOProvider {
public:
    // The speeds are measured over the seconds of the clock.
    ZTDiskIOProvider(std::shared_ptr<const zentari::platform::ProcessFacts> facts, std::shared_ptr<zentari::platform::DispatchClock> clock);

    // An object without values, with a warning logged, when the counters cannot be read.
    std::shared_ptr<ZTDiskUsageInfo> diskUsage();

private:
    std::shared_ptr<const zentari::platform::ProcessFacts> facts_;
    std::shared_ptr<ZTDataSampler> readSampler_;
    std::shared_ptr<ZTDataSampler> writeSampler_;
};
