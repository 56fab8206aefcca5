#include "Core/Monitors/ZTMonitorsController.h"

#include "Core/Environment/Logger/ZTLogger.h"

using zentari::platform::addressText;

ZTMonitorsController::ZTMonitorsController(std::shared_ptr<ZTMonitorsRegistry> monitorsRegistry, std::shared_ptr<ZTEventSender> eventSender,
                                           std::shared_ptr<ZTResponseSender> responseSender, std::shared_ptr<ZTRequestRouter> requestRouter,
                                           std::shared_ptr<ZTErrorSender> errorSender)
    : monitorsRegistry_(std::move(monitorsRegistry)),
      eventSender_(std::move(eventSender)),
      responseSender_(std::move(responseSender)),
      requestRouter_(std::move(requestRouter)),
      errorSender_(std::move(errorSender))
{
}

void ZTMonitorsController::loadMonitor(const std::string& monitorId)
{
    std::shared_ptr<ZTMonitor> previous;
    std::shared_ptr<const Monitors> published;
    {
        std::lock_guard lock(mutex_);
        auto found = monitors_.find(monitorId);
        if (found != monitors_.end()) {
            previous = found->second;
            monitors_.erase(found);
        }
    }
    if (previous)
        published = publishMonitors();
    if (previous) {
        requestRouter_->removeRequestSubscriptions(previous->requestSubscriptions());
        previous->stop();
    }

    auto monitorClass = monitorsRegistry_->classForMonitorID(monitorId);
    auto monitor = monitorClass ? monitorsRegistry_->loadMonitor(*monitorClass) : nullptr;
    if (!monitor) {
        ZT_LOG_EXTRA(ZTLogLevel::Error, "CORE", (zentari::platform::Map{{"MONITOR ID", monitorId}}), "Failed to load monitor");
        return;
    }
    monitor->setEventSender(eventSender_);
    monitor->setResponseSender(responseSender_);
    monitor->setErrorSender(errorSender_);
    {
        std::lock_guard lock(mutex_);
        monitors_[monitorId] = monitor;
    }
    auto replaced = publishMonitors();
    requestRouter_->addRequestSubscriptions(monitor->requestSubscriptions());
    ZT_LOG(ZTLogLevel::Routine, "CORE", "Loaded monitor: %@, senders: %@ / %@ / %@", monitor->description(), addressText(eventSender_.get()),
           addressText(responseSender_.get()), addressText(errorSender_.get()));
}

// Without mutex_ held: the publication waits for reads in progress, which may be inside calls that
// take it. Each change publishes after it is made, and publications copy the latest state one at a
// time, so the last one always shows every change.
std::shared_ptr<const ZTMonitorsController::Monitors> ZTMonitorsController::publishMonitors()
{
    std::lock_guard publishing(publishMutex_);
    std::shared_ptr<const Monitors> latest;
    {
        std::lock_guard lock(mutex_);
        latest = std::make_shared<const Monitors>(monitors_);
    }
    return monitorsSnapshot_.reset(std::move(latest));
}

void ZTMonitorsController::logStarted(const ZTMonitor& monitor) const
{
    ZT_LOG(ZTLogLevel::Routine, "CORE", "Started monitor: %@, senders: %@ / %@ / %@", monitor.description(), addressText(eventSender_.get()),
           addressText(responseSender_.get()), addressText(errorSender_.get()));
}

void ZTMonitorsController::startMonitor(const std::string& monitorId)
{
    auto monitor = monitorWithID(monitorId);
    if (!monitor) {
        ZT_LOG_EXTRA(ZTLogLevel::Error, "CORE", (zentari::platform::Map{{"MONITOR ID", monitorId}}), "Trying to start not loaded monitor");
        return;
    }
    monitor->start();
    logStarted(*monitor);
}

std::vector<std::shared_ptr<ZTMonitor>> ZTMonitorsController::loadedMonitors() const
{
    std::lock_guard lock(mutex_);
    std::vector<std::shared_ptr<ZTMonitor>> monitors;
    for (const auto& [monitorId, monitor] : monitors_)
        monitors.push_back(monitor);
    return monitors;
}

void ZTMonitorsController::startLoadedMonitors()
{
    for (const auto& monitor : loadedMonitors()) {
        monitor->start();
        logStarted(*monitor);
    }
}

void ZTMonitorsController::stopMonitor(const std::string& monitorId)
{
    if (auto monitor = monitorWithID(monitorId))
        monitor->stop();
}

void ZTMonitorsController::stopAllMonitors()
{
    for (const auto& monitor : loadedMonitors())
        monitor->stop();
}

std::vector<std::shared_ptr<ZTMonitorInfo>> ZTMonitorsController::monitorsInfo() const
{
    return monitorsRegistry_->loadedMonitorsInfo();
}

std::shared_ptr<ZTMonitor> ZTMonitorsController::monitorWithID(const std::string& monitorId) const
{
    std::lock_guard lock(mutex_);
    auto found = monitors_.find(monitorId);
    return found == monitors_.end() ? nullptr : found->second;
}
