#include "Monitors/Environment/ZTEnvironmentMonitor.h"

#include <mutex>

#include "Core/Monitors/ZTMonitorClass.h"
#include "Core/Monitors/ZTMonitorIds.h"
#include "Monitors/Environment/ZTEnvInfoUpdateEvent.h"

std::optional<std::string> ZTEnvironmentMonitor::monitorId()
{
    return ZT_ENVIRONMENT_MONITOR;
}

void ZTEnvironmentMonitor::initWithArguments(const zentari::platform::Array& arguments)
{
    initWithArguments(arguments, std::make_shared<ZTEnvironmentInfoProvider>());
}

void ZTEnvironmentMonitor::initWithArguments(const zentari::platform::Array& arguments,
                                             std::shared_ptr<ZTEnvironmentInfoProvider> infoProvider)
{
    ZTMonitor::initWithArguments(arguments);
    environmentInfoProvider_ = std::move(infoProvider);
    onRequest(&ZTEnvironmentMonitor::handleEnvironmentInfoRequest);
}

void ZTEnvironmentMonitor::start()
{
    ZTMonitor::start();
    sendInfoEvent();
}

void ZTEnvironmentMonitor::sendInfoEvent()
{
    if (auto sender = eventSender())
        sender->sendEventWithMonitorId(ZT_ENVIRONMENT_MONITOR,
                                       std::make_shared<ZTEnvInfoUpdateEvent>(environmentInfoProvider_->environmentInfo()), {});
}

void ZTEnvironmentMonitor::handleEnvironmentInfoRequest(const std::shared_ptr<ZTEnvironmentInfoRequest>& request)
{
    if (auto sender = responseSender())
        sender->respondWithObject(environmentInfoProvider_->environmentInfo(), *request);
}

namespace {

// Makes the class known by name as soon as the library is loaded, so the registry can load it.
__attribute__((constructor)) void registerEnvironmentMonitorClass()
{
    static std::once_flag once;
    std::call_once(once, [] { ZTMonitorClass::registerClass(ZTMonitorClass::of<ZTEnvironmentMonitor>()); });
}

}  // namespace
