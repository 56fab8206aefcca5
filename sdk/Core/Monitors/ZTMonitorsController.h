#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "Core/Monitors/ZTMonitorsRegistry.h"
#include "Core/Utilities/ZTReadMostlyPointer.h"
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
    // Calls use with the monitor loaded under the id, if any, without the controller's lock or a
    // reference count: for the host's calls, which come on many threads at once. use must not load
    // or replace monitors (that waits for it to return).
    template <class Use>
    void withMonitor(std::string_view monitorId, Use&& use) const
    {
        monitorsSnapshot_.read([&](const Monitors* monitors) {
            if (!monitors)
                return;
            auto found = monitors->find(monitorId);
            if (found != monitors->end())
                use(*found->second);
        });
    }

private:
    std::vector<std::shared_ptr<ZTMonitor>> loadedMonitors() const;
    void logStarted(const ZTMonitor& monitor) const;

    std::shared_ptr<ZTMonitorsRegistry> monitorsRegistry_;
    std::shared_ptr<ZTEventSender> eventSender_;
    std::shared_ptr<ZTResponseSender> responseSender_;
    std::shared_ptr<ZTRequestRouter> requestRouter_;
    std::shared_ptr<ZTErrorSender> errorSender_;
    using Monitors = std::map<std::string, std::shared_ptr<ZTMonitor>, std::less<>>;

    // Publishes a copy of monitors_ for withMonitor; returns the copy it replaces.
    std::shared_ptr<const Monitors> publishMonitors();

    mutable std::mutex mutex_;
    std::mutex publishMutex_;
    Monitors monitors_;
    ZTReadMostlyPointer<const Monitors> monitorsSnapshot_;
};
