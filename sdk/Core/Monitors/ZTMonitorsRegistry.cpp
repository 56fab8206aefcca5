#include "Core/Monitors/ZTMonitorsRegistry.h"

#include <algorithm>
#include <cctype>
#include <strings.h>

#include "Core/Monitors/ZTMonitorIds.h"

std::shared_ptr<ZTMonitorsRegistry> ZTMonitorsRegistry::defaultRegistry()
{
    return std::make_shared<ZTMonitorsRegistry>(std::map<std::string, std::string>{
        {ZT_HTTP_MONITOR, "ZTHTTPMonitor"},
        {ZT_COREDATA_MONITOR, "ZTCoreDataMonitor"},
        {ZT_LOG_MONITOR, "ZTLogMonitor"},
        {ZT_PERFORMANCE_MONITOR, "ZTPerformanceMonitor"},
        {ZT_SCREENSHOT_MONITOR, "ZTScreenshotMonitor"},
        {ZT_SQLITE_MONITOR, "ZTSQLiteMonitor"},
        {ZT_LOCATION_MONITOR, "ZTLocationMonitor"},
        {ZT_ENVIRONMENT_MONITOR, "ZTEnvironmentMonitor"},
        {ZT_DEFAULTS_MONITOR, "ZTUserDefaultsMonitor"},
        {ZT_NOTIFICATION_MONITOR, "ZTNotificationCenterMonitor"},
        {ZT_ANALYTICS_MONITOR, "ZTAnalyticsMonitor"},
        {ZT_COMMANDS_MONITOR, "ZTCommandsMonitor"},
        {ZT_CUSTOMEVENTS_MONITOR, "ZTCustomEventsMonitor"},
        {ZT_FS_MONITOR, "ZTFileSystemMonitor"},
    });
}

ZTMonitorsRegistry::ZTMonitorsRegistry(std::map<std::string, std::string> monitorsInfo) : monitorsInfo_(std::move(monitorsInfo)) {}

std::optional<ZTMonitorClass> ZTMonitorsRegistry::classForMonitorID(const std::string& monitorId) const
{
    auto found = monitorsInfo_.find(monitorId);
    if (found == monitorsInfo_.end())
        return std::nullopt;
    return ZTMonitorClass::named(found->second);
}

std::optional<std::string> ZTMonitorsRegistry::identifierForMonitorClass(const ZTMonitorClass& monitorClass) const
{
    for (const auto& [monitorId, className] : monitorsInfo_)
        if (className == monitorClass.className())
            return monitorId;
    return std::nullopt;
}

std::shared_ptr<ZTMonitor> ZTMonitorsRegistry::loadMonitor(const ZTMonitorClass& monitorClass)
{
    auto monitorId = identifierForMonitorClass(monitorClass);
    if (!monitorId)
        return nullptr;
    ZTMonitorClass::Factory factory;
    {
        std::lock_guard lock(mutex_);
        loadedMonitors_.insert(*monitorId);
        if (auto found = factories_.find(*monitorId); found != factories_.end())
            factory = found->second;
    }
    return factory ? factory({}) : monitorClass.makeMonitor({});
}

void ZTMonitorsRegistry::setFactory(const std::string& monitorId, ZTMonitorClass::Factory factory)
{
    std::lock_guard lock(mutex_);
    factories_[monitorId] = std::move(factory);
}

std::vector<std::shared_ptr<ZTMonitorInfo>> ZTMonitorsRegistry::loadedMonitorsInfo() const
{
    std::vector<std::string> ids;
    {
        std::lock_guard lock(mutex_);
        ids.assign(loadedMonitors_.begin(), loadedMonitors_.end());
    }
    std::sort(ids.begin(), ids.end(), [](const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) < 0; });
    std::vector<std::shared_ptr<ZTMonitorInfo>> infos;
    for (const auto& monitorId : ids)
        infos.push_back(std::make_shared<ZTMonitorInfo>(monitorId, true));
    return infos;
}
