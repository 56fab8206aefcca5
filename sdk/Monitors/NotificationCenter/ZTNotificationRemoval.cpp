#include "Monitors/NotificationCenter/ZTNotificationRemoval.h"

#include "platform/text/Format.h"

ZTNotificationRemoval::ZTNotificationRemoval(std::optional<std::string> name, std::optional<std::string> subscriberClass,
                                             std::optional<std::string> sender)
    : name(std::move(name)), sender(std::move(sender)), subscriberClass(std::move(subscriberClass))
{
}

ZTEKObjectMapping ZTNotificationRemoval::objectMapping()
{
    return ZTEKObjectMapping::mappingForClass<Self>([](auto& mapping) {
        mapping.map("notificationName", &Self::name);
        mapping.map("sender", &Self::sender);
        mapping.map("subscriber.subscriberClass", &Self::subscriberClass);
    });
}

std::string ZTNotificationRemoval::description() const
{
    return zentari::platform::format("%@, name: %@, subscriber: %@", zentari::platform::Object::description(), name.value_or("nil"),
                            subscriberClass.value_or("nil"));
}
