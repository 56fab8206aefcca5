#include "Monitors/Performance/ZTPerformanceMonitor.h"

#include "Core/Monitors/ZTMonitorClass.h"
#include "Core/Monitors/ZTMonitorIds.h"
#include "Monitors/Performance/ZTPerformanceEvent.h"

namespace {

constexpr const char* kProcessingQueueLabel = "com.zentari.performanceMonitor.processingQueue";
constexpr auto kTimerLeeway = std::chrono::milliseconds(100);

}  // namespace

std::optional<std::string> ZTPerformanceMonitor::monitorId()
{
    return ZT_PERFORMANCE_MONITOR;
}

void ZTPerformanceMonitor::initWithArguments(const zentari::platform::Array& arguments)
{
    initWithArguments(arguments, Options{});
}

void ZTPerformanceMonitor::initWithArguments(const zentari::platform::Array& arguments, Options options)
{
    ZTMonitor::initWithArguments(arguments);
    options_ = std::move(options);
    if (!options_.clock)
        options_.clock = zentari::platform::DispatchClock::steady();
    if (!options_.facts)
        options_.facts = std::make_shared<zentari::platform::ProcessFacts>();
    processingQueue_ = zentari::platform::DispatchQueue::concurrent(
        kProcessingQueueLabel,
        {.qos = zentari::platform::DispatchQualityOfService::Utility, .relativePriority = -15, .clock = options_.clock});
    cpuUsageProvider_ = std::make_unique<ZTCPUUsageProvider>(options_.facts, options_.clock);
    memoryUsageProvider_ = std::make_unique<ZTMemoryUsageProvider>(options_.facts);
    networkUsageProvider_ = std::make_unique<ZTNetworkUsageProvider>(options_.facts, options_.clock);
    diskUsageProvider_ = std::make_unique<ZTDiskIOProvider>(options_.facts, options_.clock);
    fpsProvider_ = std::make_unique<ZTFPSProvider>();
    batteryInfoProvider_ = std::make_unique<ZTBatteryInfoProvider>();
}

void ZTPerformanceMonitor::start()
{
    ZTMonitor::start();
    std::lock_guard lock(timerMutex_);
    if (processingTimer_)
        return;
    {
        std::lock_guard measuresLock(measuresMutex_);
        cpuUsageProvider_->restartMeasurement();
    }
    std::weak_ptr<ZTPerformanceMonitor> weakSelf = std::static_pointer_cast<ZTPerformanceMonitor>(shared_from_this());
    processingTimer_ = zentari::platform::DispatchTimer::start(
        processingQueue_, {.startDelay = options_.interval, .interval = options_.interval, .leeway = kTimerLeeway}, weakSelf,
        [](ZTPerformanceMonitor& monitor) { monitor.updatePerformanceMeasures(); });
}

void ZTPerformanceMonitor::stop()
{
    std::shared_ptr<zentari::platform::DispatchTimer> timer;
    {
        std::lock_guard lock(timerMutex_);
        timer = std::move(processingTimer_);
    }
    if (timer)
        timer->cancel();
    ZTMonitor::stop();
}

void ZTPerformanceMonitor::updatePerformanceMeasures()
{
    std::shared_ptr<ZTPerformanceEvent> event;
    {
        std::lock_guard lock(measuresMutex_);
        auto cpu = cpuUsageProvider_->cpuUsage();
        auto memory = memoryUsageProvider_->memoryUsage();
        auto network = networkUsageProvider_->networkUsage();
        auto disk = diskUsageProvider_->diskUsage();
        auto fps = fpsProvider_->fps();
        auto battery = batteryInfoProvider_->batteryInfo();
        event = std::make_shared<ZTPerformanceEvent>(std::move(cpu), std::move(memory), std::move(network), std::move(disk), fps,
                                                     std::move(battery));
    }
    if (auto sender = eventSender())
        sender->sendEventWithMonitorId(ZT_PERFORMANCE_MONITOR, event, {});
}

namespace {

// Makes the class known by name as soon as the library is loaded, so the registry can load it.
__attribute__((constructor)) void registerPerformanceMonitorClass()
{
    static std::once_flag once;
    std::call_once(once, [] { ZTMonitorClass::registerClass(ZTMonitorClass::of<ZTPerformanceMonitor>()); });
}

}  // namespace
