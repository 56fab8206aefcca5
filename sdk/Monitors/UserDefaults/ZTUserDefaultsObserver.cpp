#include "Monitors/UserDefaults/ZTUserDefaultsObserver.h"

#include "platform/standins/defaults/UserDefaultsObject.h"

const std::shared_ptr<ZTUserDefaultsObserver>& ZTUserDefaultsObserver::defaultObserver()
{
    // Never destroyed: hooks may report during the host's exit.
    static const auto* observer = new std::shared_ptr<ZTUserDefaultsObserver>(
        std::make_shared<ZTUserDefaultsObserver>(std::make_shared<ZTEventsBuffer>()));
    return *observer;
}

void ZTUserDefaultsObserver::setCallback(ZTEventsBuffer::Callback callback)
{
    eventsBuffer_->setCallback(std::move(callback));
}

void ZTUserDefaultsObserver::trackEvent(ZTEventsBuffer::Event event, const zentari::platform::runtime::Object* sender)
{
    if (senderAllowed(sender))
        eventsBuffer_->addEvent(std::move(event));
}

bool ZTUserDefaultsObserver::senderAllowed(const zentari::platform::runtime::Object* sender) const
{
    return sender && sender == zentari::platform::UserDefaultsObject::standardUserDefaults().get();
}
