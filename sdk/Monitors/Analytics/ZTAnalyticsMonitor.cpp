#include "Monitors/Analytics/ZTAnalyticsMonitor.h"

#include <mutex>

#include "Core/Monitors/ZTMonitorClass.h"
#include "Core/Monitors/ZTMonitorIds.h"
#include "Monitors/Analytics/ZTAnalyticsList.h"

std::optional<std::string> ZTAnalyticsMonitor::monitorId()
{
    return ZT_ANALYTICS_MONITOR;
}

void ZTAnalyticsMonitor::initWithArguments(const zentari::platform::Array& arguments)
{
    initWithArguments(arguments, ZTAnalyticsObserver::defaultObservers());
}

void ZTAnalyticsMonitor::initWithArguments(const zentari::platform::Array& arguments,
                                           std::vector<std::shared_ptr<ZTAnalyticsObserver>> observers)
{
    ZTMonitor::initWithArguments(arguments);
    observers_ = std::move(observers);
    onRequest(&ZTAnalyticsMonitor::handleListRequest);
}

void ZTAnalyticsMonitor::start()
{
    ZTMonitor::start();
    for (const auto& observer : observers_)
        observer->setCallback(sendingEventsCallback(ZT_ANALYTICS_MONITOR));
}

void ZTAnalyticsMonitor::stop()
{
    for (const auto& observer : observers_)
        observer->setCallback([](const std::vector<ZTEventsBuffer::Event>&) {});
    ZTMonitor::stop();
}

void ZTAnalyticsMonitor::handleListRequest(const std::shared_ptr<ZTAnalyticsListRequest>& request)
{
    std::vector<std::shared_ptr<ZTAnalyticSystemInfo>> present;
    for (const auto& observer : observers_) {
        if (auto info = observer->info(); info && info->loaded())
            present.push_back(std::move(info));
    }
    if (auto sender = responseSender())
        sender->respondWithObject(std::make_shared<ZTAnalyticsList>(std::move(present)), *request);
}

namespace {

// Makes the class known by name as soon as the library is loaded, so the registry can load it.
__attribute__((constructor)) void registerAnalyticsMonitorClass()
{
    static std::once_flag once;
    std::call_once(once, [] { ZTMonitorClass::registerClass(ZTMonitorClass::of<ZTAnalyticsMonitor>()); });
}

}  // namespace
