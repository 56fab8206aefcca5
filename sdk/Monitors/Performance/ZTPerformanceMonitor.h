#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "Core/Monitors/ZTMonitor.h"
#include "Monitors/Performance/Providers/ZTBatteryInfoProvider.h"
#include "Monitors/Performance/Providers/ZTCPUUsageProvider.h"
#include "Monitors/Performance/Providers/ZTDiskIOProvider.h"
#include "Monitors/Performance/Providers/ZTFPSProvider.h"
#include "Monitors/Performance/Providers/ZTMemoryUsageProvider.h"
#include "Monitors/Performance/Providers/ZTNetworkUsageProvider.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/DispatchTimer.h"

// Samples the process while it runs, once per interval (a second unless told otherwise), and
// sends each sample as a "performance" event. It answers no requests.
class ZTPerformanceMonitor : public ZTMonitor {
public:
    static constexpr const char* kClassName = "ZTPerformanceMonitor";

    struct Options {
        // The clock of the sampling timer and of the CPU, network and disk measures; the steady clock
        // when empty.
        std::shared_ptr<zentari::platform::DispatchClock> clock;
        zentari::platform::DispatchClock::Duration interval = std::chrono::seconds(1);
        // Where the process facts come from; the live kernel files when empty.
        std::shared_ptr<const zentari::platform::ProcessFacts> facts;
    };

    static std::optional<std::string> monitorId();

    void initWithArguments(const zentari::platform::Array& arguments) override;
    void initWithArguments(const zentari::platform::Array& arguments, Options options);

    // Starts sampling: the first sample one interval later, with the CPU use of that interval.
    // Starting again while sampling changes nothing.
    void start() override;
    // Stops sampling; the speed counters keep their samples for the next start.
    void stop() override;
    // Takes one sample and sends it.
    void updatePerformanceMeasures();

    const std::shared_ptr<zentari::platform::DispatchQueue>& processingQueue() const { return processingQueue_; }

private:
    Options options_;
    std::shared_ptr<zentari::platform::DispatchQueue> processingQueue_;
    std::mutex timerMutex_;
    std::shared_ptr<zentari::platform::DispatchTimer> processingTimer_;
    // A tick of a timer that is being stopped may still run when a new timer's first tick comes.
    std::mutex measuresMutex_;
    std::unique_ptr<ZTCPUUsageProvider> cpuUsageProvider_;
    std::unique_ptr<ZTMemoryUsageProvider> memoryUsageProvider_;
    std::unique_ptr<ZTNetworkUsageProvider> networkUsageProvider_;
    std::unique_ptr<ZTDiskIOProvider> diskUsageProvider_;
    std::unique_ptr<ZTFPSProvider> fpsProvider_;
    std::unique_ptr<ZTBatteryInfoProvider> batteryInfoProvider_;
};
