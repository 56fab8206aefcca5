#include "Core/Monitors/ZTMonitorClass.h"

ZTMonitorClass::ZTMonitorClass(std::string className, std::optional<std::string> monitorId, Factory factory)
    : className_(std::move(className)), monitorId_(std::move(monitorId)), factory_(std::move(factory))
{
}

std::map<std::string, ZTMonitorClass>& ZTMonitorClass::table()
{
    static auto* classes = new std::map<std::string, ZTMonitorClass>;
    return *classes;
}

std::mutex& ZTMonitorClass::tableMutex()
{
    static auto* mutex = new std::mutex;
    return *mutex;
}

void ZTMonitorClass::registerClass(const ZTMonitorClass& monitorClass)
{
    std::lock_guard lock(tableMutex());
    table().insert_or_assign(monitorClass.className(), monitorClass);
}

std::optional<ZTMonitorClass> ZTMonitorClass::named(const std::string& className)
{
    std::lock_guard lock(tableMutex());
    auto found = table().find(className);
    if (found == table().end())
        return std::nullopt;
    return found->second;
}
