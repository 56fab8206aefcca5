#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

#include "Monitors/Performance/Providers/ZTCPUUsageInfo.h"
#include "platform/dispatch/DispatchClock.h"
#include "platform/process/ProcessFacts.h"

// The process's CPU use, measured as the CPU time it used between two calls over the time that
// passed on the clock. The first call measures from the moment the provider was made, or from the
// last restartMeasurement().
class ZTCPUUsageProvider {
public:
    ZTCPUUsageProvider(std::shared_ptr<const zentari::platform::ProcessFacts> facts, std::shared_ptr<zentari::platform::DispatchClock> clock);

    std::shared_ptr<ZTCPUUsageInfo> cpuUsage();
    // Percent of one core since the previous call; -1 when the CPU time cannot be read.
    double cpuUsageValue();
    // The next call measures from now, so that time spent not sampling is not averaged in.
    void restartMeasurement() { previous_ = read(); }
    // Physical cores, counted once when the provider is made; 0 when unknown.
    int64_t coresCount() const { return coresCount_; }

private:
    struct Reading {
        std::chrono::nanoseconds cpuTime;
        zentari::platform::DispatchClock::TimePoint at;
    };

    std::optional<Reading> read() const;

    std::shared_ptr<const zentari::platform::ProcessFacts> facts_;
    std::shared_ptr<zentari::platform::DispatchClock> clock_;
    int64_t coresCount_;
    std::optional<Reading> previous_;
};
