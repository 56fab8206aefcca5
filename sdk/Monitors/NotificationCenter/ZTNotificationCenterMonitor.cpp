#include "Monitors/NotificationCenter/ZTNotificationCenterMonitor.h"

#include <mutex>

#include "Core/Monitors/ZTMonitorClass.h"
#include "Core/Monitors/ZTMonitorIds.h"
#include "Core/RequestHandling/ResponseSender/ZTStatusResponse.h"
#include "Monitors/NotificationCenter/ZTNotificationCenterObserving.h"

std::optional<std::string> ZTNotificationCenterMonitor::monitorId()
{
    return ZT_NOTIFICATION_MONITOR;
}

void ZTNotificationCenterMonitor::initWithArguments(const zentari::platform::Array& arguments)
{
    initWithArguments(arguments, zentari::platform::NotificationCenter::defaultCenter(), ZTNotificationsObserver::defaultObserver());
}

void ZTNotificationCenterMonitor::initWithArguments(const zentari::platform::Array& arguments,
                                                    std::shared_ptr<zentari::platform::NotificationCenter> center,
                                                    std::shared_ptr<ZTNotificationsObserver> observer)
{
    ZTMonitor::initWithArguments(arguments);
    notificationCenter_ = std::move(center);
    observer_ = std::move(observer);
    // The post runs the host's observers, which may take long or wait for a queue of the host's.
    onRequestOnRequestQueue(&ZTNotificationCenterMonitor::handleNotificationRequest);
}

void ZTNotificationCenterMonitor::start()
{
    ZTMonitor::start();
    ZTNotificationCenterObserving::installHooks();
    observer_->setCallback(sendingEventsCallback(ZT_NOTIFICATION_MONITOR));
}

void ZTNotificationCenterMonitor::stop()
{
    observer_->setCallback(nullptr);
    ZTMonitor::stop();
}

void ZTNotificationCenterMonitor::handleNotificationRequest(const std::shared_ptr<ZTPostNotificationRequest>& request)
{
    const std::optional<std::string>& name = request->name();
    if (!name || name->empty()) {
        if (auto sender = errorSender())
            sender->respondWithError(invalidNotificationNameError(), *request);
        return;
    }
    // Observers read the user info as a map; anything else is not handed to them.
    std::optional<zentari::platform::Map> userInfo;
    if (const zentari::platform::Map* map = request->userInfo().map())
        userInfo = *map;
    notificationCenter_->postNotificationName(*name, nullptr, userInfo);
    if (auto sender = responseSender())
        sender->respondWithObject(ZTStatusResponse::successResponse(), *request);
}

zentari::platform::Error ZTNotificationCenterMonitor::invalidNotificationNameError()
{
    return zentari::platform::Error(kErrorDomain, kInvalidNotificationNameCode, "Incorrect or absent notification name");
}

namespace {

// Makes the class known by name as soon as the library is loaded, so the registry can load it.
__attribute__((constructor)) void registerNotificationCenterMonitorClass()
{
    static std::once_flag once;
    std::call_once(once, [] { ZTMonitorClass::registerClass(ZTMonitorClass::of<ZTNotificationCenterMonitor>()); });
}

}  // namespace
