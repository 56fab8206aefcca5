#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "Core/Monitors/ZTMonitor.h"

// Stands in for a monitor's class object: its name, its monitor id and how to make an instance.
// Monitor classes are found by name in a process-wide table that each monitor adds itself to.
class ZTMonitorClass {
public:
    using Factory = std::function<std::shared_ptr<ZTMonitor>(const zentari::platform::Array& arguments)>;

    ZTMonitorClass(std::string className, std::optional<std::string> monitorId, Factory factory);

    // The class of the monitor type T (T::kClassName, T::monitorId()).
    template <class T>
    static ZTMonitorClass of()
    {
        return ZTMonitorClass(T::kClassName, T::monitorId(), [](const zentari::platform::Array& arguments) {
            std::shared_ptr<ZTMonitor> monitor = std::make_shared<T>();
            monitor->initWithArguments(arguments);
            return monitor;
        });
    }

    const std::string& className() const { return className_; }
    const std::optional<std::string>& monitorId() const { return monitorId_; }
    std::shared_ptr<ZTMonitor> makeMonitor(const zentari::platform::Array& arguments) const { return factory_(arguments); }

    // The table of built monitor classes, by class name.
    static void registerClass(const ZTMonitorClass& monitorClass);
    static std::optional<ZTMonitorClass> named(const std::string& className);

private:
    static std::map<std::string, ZTMonitorClass>& table();
    static std::mutex& tableMutex();

    std::string className_;
    std::optional<std::string> monitorId_;
    Factory factory_;
};
