#include "Monitors/CustomEvents/ZTCustomEventsMonitor.h"

#include <mutex>

#include "Core/Monitors/ZTMonitorClass.h"
#include "Core/Monitors/ZTMonitorIds.h"
#include "Monitors/CustomEvents/ZTCustomEvent.h"

std::optional<std::string> ZTCustomEventsMonitor::monitorId()
{
    return ZT_CUSTOMEVENTS_MONITOR;
}

void ZTCustomEventsMonitor::send(const ZTCustomEventPayload& payload)
{
    sendEventWithMonitorId(ZT_CUSTOMEVENTS_MONITOR, std::make_shared<ZTCustomEvent>(payload));
}

namespace {

// Makes the class known by name as soon as the library is loaded, so the registry can load it.
__attribute__((constructor)) void registerCustomEventsMonitorClass()
{
    static std::once_flag once;
    std::call_once(once, [] { ZTMonitorClass::registerClass(ZTMonitorClass::of<ZTCustomEventsMonitor>()); });
}

}  // namespace
