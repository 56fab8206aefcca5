#include "Monitors/Performance/Providers/ZTDiskIOProvider.h"

#include <cstdint>

#include "Core/Environment/Logger/ZTLogger.h"

ZTDiskIOProvider::ZTDiskIOProvider(std::shared_ptr<const zentari::platform::ProcessFacts> facts, std::shared_ptr<zentari::platform::DispatchClock> clock)
    : facts_(std::move(facts)), readSampler_(ZTDataSampler::defaultSampler(clock)), writeSampler_(ZTDataSampler::defaultSampler(clock))
{
}

std::shared_ptr<ZTDiskUsageInfo> ZTDiskIOProvider::diskUsage()
{
    auto info = std::make_shared<ZTDiskUsageInfo>();
    zentari::platform::Error error;
    auto counters = facts_->ioCounters(&error);
    if (!counters) {
        ZT_LOG_EXTRA(ZTLogLevel::Warning, "PERF-MONITOR", (zentari::platform::Map{{"ERROR", error.localizedDescription()}}),
                     "Failed to call 'proc_pid_rusage'");
        return info;
    }
    readSampler_->recordSample(int64_t(counters->readBytes));
    writeSampler_->recordSample(int64_t(counters->writeBytes));
    info->readSpeed = int64_t(readSampler_->currentSpeed());
    info->writeSpeed = int64_t(writeSampler_->currentSpeed());
    return info;
}
