#include "Monitors/Performance/Providers/ZTCPUUsageProvider.h"

#include <utility>

ZTCPUUsageProvider::ZTCPUUsageProvider(std::shared_ptr<const zentari::platform::ProcessFacts> facts,
                                       std::shared_ptr<zentari::platform::DispatchClock> clock)
    : facts_(std::move(facts)), clock_(std::move(clock)), coresCount_(facts_->physicalCoreCount()), previous_(read())
{
}

std::shared_ptr<ZTCPUUsageInfo> ZTCPUUsageProvider::cpuUsage()
{
    auto info = std::make_shared<ZTCPUUsageInfo>();
    info->processUsage = cpuUsageValue();
    info->cores = coresCount();
    return info;
}

double ZTCPUUsageProvider::cpuUsageValue()
{
    auto current = read();
    if (!current)
        return -1;
    auto previous = std::exchange(previous_, current);
    if (!previous || current->at <= previous->at)
        return 0;
    std::chrono::duration<double> used = current->cpuTime - previous->cpuTime;
    std::chrono::duration<double> passed = current->at - previous->at;
    return used / passed * 100;
}

std::optional<ZTCPUUsageProvider::Reading> ZTCPUUsageProvider::read() const
{
    auto cpuTime = facts_->cpuTime();
    if (!cpuTime)
        return std::nullopt;
    return Reading{*cpuTime, clock_->now()};
}
