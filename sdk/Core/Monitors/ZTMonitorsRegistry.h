#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Core/Monitors/ZTMonitorClass.h"
#include "Core/Monitors/ZTMonitorInfo.h"

// The table from monitor id to monitor class name, and the ids loaded so far in this process.
class ZTMonitorsRegistry {
public:
    // A new registry with the fourteen monitors of the SDK.
    static std::shared_ptr<ZTMonitorsRegistry> defaultRegistry();
    explicit ZTMonitorsRegistry(std::map<std::string, std::string> monitorsInfo);

    // The class the table names for the id, when that class is built; nullopt otherwise.
    std::optional<ZTMonitorClass> classForMonitorID(const std::string& monitorId) const;
    std::optional<std::string> identifierForMonitorClass(const ZTMonitorClass& monitorClass) const;
    // A new instance of the class, when the class has an id; its id counts as loaded from then on.
    // Made by the factory set for that id, when there is one.
    std::shared_ptr<ZTMonitor> loadMonitor(const ZTMonitorClass& monitorClass);
    // Makes the monitors of this id from now on (the composition root's way to give a monitor its
    // settings: periods, clocks).
    void setFactory(const std::string& monitorId, ZTMonitorClass::Factory factory);
    // Every id ever loaded, sorted case-insensitively, each enabled.
    std::vector<std::shared_ptr<ZTMonitorInfo>> loadedMonitorsInfo() const;

private:
    std::map<std::string, std::string> monitorsInfo_;
    mutable std::mutex mutex_;
    std::set<std::string> loadedMonitors_;
    std::map<std::string, ZTMonitorClass::Factory> factories_;
};
