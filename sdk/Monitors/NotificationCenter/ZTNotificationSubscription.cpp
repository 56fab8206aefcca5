#include "Monitors/NotificationCenter/ZTNotificationSubscription.h"

#include "Core/ObjectMapping/ZTDateTransformer.h"
#include "Core/Utilities/ZTCounter.h"
#include "Monitors/NotificationCenter/ZTNotificationsFilter.h"
#include "platform/text/DateFormatter.h"
#include "platform/text/Format.h"

ZTNotificationSubscription::ZTNotificationSubscription(std::optional<std::string> name, std::optional<std::string> subscriber,
                                                       std::optional<std::string> selector, std::optional<std::string> sender)
    : name(std::move(name)),
      sender(std::move(sender)),
      subscriber(std::move(subscriber)),
      date(zentari::platform::Date::now()),
      selector(std::move(selector)),
      order(ZTCounter::incrementShared())
{
}

ZTEKObjectMapping ZTNotificationSubscription::objectMapping()
{
    return ZTEKObjectMapping::mappingForClass<Self>([](auto& mapping) {
        mapping.map("notification.name", &Self::name);
        mapping.map("notification.object", &Self::sender);
        mapping.map("subscriber.subscriberClass", &Self::subscriber);
        mapping.map("private", &Self::privateSubscription);
        mapping.map("time", &Self::date, nullptr, [](const zentari::platform::Value& value) -> zentari::platform::Value {
            const zentari::platform::Date* date = value.date();
            if (!date)
                return zentari::platform::Value();
            return zentari::platform::DateFormatter(kZTDefaultDateFormat, zentari::platform::DateFormatter::Zone::Local).format(*date);
        });
        mapping.map("selector", &Self::selector);
        mapping.map("order", &Self::order);
    });
}

std::string ZTNotificationSubscription::description() const
{
    return zentari::platform::format("%@, name: %@, subscriber: %@", zentari::platform::Object::description(), name.value_or("nil"),
                            subscriber.value_or("nil"));
}

void ZTNotificationSubscription::updatePrivateState()
{
    privateSubscription = ZTNotificationsFilter::isPrivate(subscriber) || ZTNotificationsFilter::isPrivate(sender);
}
