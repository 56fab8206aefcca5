#include "Monitors/NotificationCenter/ZTNotificationsObserver.h"

#include "platform/standins/notifications/NotificationCenter.h"

const std::shared_ptr<ZTNotificationsObserver>& ZTNotificationsObserver::defaultObserver()
{
    // Never destroyed: hooks may report during the host's exit.
    static const auto* observer =
        new std::shared_ptr<ZTNotificationsObserver>(std::make_shared<ZTNotificationsObserver>(std::make_shared<ZTEventsBuffer>()));
    return *observer;
}

ZTNotificationsObserver::ZTNotificationsObserver(std::shared_ptr<ZTEventsBuffer> buffer) : eventBuffer_(std::move(buffer)) {}

void ZTNotificationsObserver::setCallback(ZTEventsBuffer::Callback callback)
{
    hasConsumer_.store(bool(callback), std::memory_order_release);
    if (!callback)
        callback = [](const std::vector<ZTEventsBuffer::Event>&) {};
    eventBuffer_->setCallback(std::move(callback));
}

void ZTNotificationsObserver::trackSubscription(const std::shared_ptr<ZTNotificationSubscription>& event,
                                                const zentari::platform::runtime::Id& sender)
{
    event->updatePrivateState();
    trackEvent(event, sender);
}

void ZTNotificationsObserver::trackRemoval(const std::shared_ptr<ZTNotificationRemoval>& event, const zentari::platform::runtime::Id& sender)
{
    trackEvent(event, sender);
}

void ZTNotificationsObserver::trackPost(const std::shared_ptr<ZTNotificationPost>& event, const zentari::platform::runtime::Id& sender)
{
    event->updatePrivateState();
    trackEvent(event, sender);
}

void ZTNotificationsObserver::trackEvent(ZTEventsBuffer::Event event, const zentari::platform::runtime::Id& sender)
{
    if (senderAllowed(sender))
        eventBuffer_->addEvent(std::move(event));
}

bool ZTNotificationsObserver::senderAllowed(const zentari::platform::runtime::Id& sender) const
{
    return sender && sender == zentari::platform::NotificationCenter::defaultCenter();
}
