#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Core/Monitors/ZTMonitorsRegistry.h"
#include "Core/RequestHandling/RequestRouter/ZTRequestRouter.h"

// Loads, starts and stops monitors by id, lending them the senders it owns and handing their
// request subscriptions to the router. Called from the facade's work queue and from host threads;
// its table is locked, and monitors are started and stopped outside that lock.
class ZTMonitorsController {
public:
    ZTMonitorsController(std::shared_ptr<ZTMonitorsRegistry> monitorsRegistry, std::shared_ptr<ZTEventSender> eventSender,
                         std::shared_ptr<ZTResponseSender> responseSender, std::shared_ptr<ZTRequestRouter> requestRouter,
                         std::shared_ptr<ZTErrorSender> errorSender);

    // Replaces a monitor loaded under the id by a fresh, wired, not yet started instance.
    void loadMonitor(const std::string& monitorId);
    void startMonitor(const std::string& monitorId);
    void startLoadedMonitors();
    // The monitor stays loaded and its subscriptions stay with the router.
    void stopMonitor(const std::string& monitorId);
    void stopAllMonitors();
    std::vector<std::shared_ptr<ZTMonitorInfo>> monitorsInfo() const;
    std::shared_ptr<ZTMonitor> monitorWithID(const std::string& monitorId) const;

private:
    std::vector<std::shared_ptr<ZTMonitor>> loadedMonitors() const;
    void logStarted(const ZTMonitor& monitor) const;

    std::shared_ptr<ZTMonitorsRegistry> monitorsRegistry_;
    std::shared_ptr<ZTEventSender> eventSender_;
    std::shared_ptr<ZTResponseSender> responseSender_;
    std::shared_ptr<ZTRequestRouter> requestRouter_;
    std::shared_ptr<ZTErrorSender> errorSender_;
    mutable std::mutex mutex_;
    std::map<std::string, std::shared_ptr<ZTMonitor>> monitors_;
};
