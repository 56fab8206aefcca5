#include "platform/standins/notifications/Notification.h"

#include "platform/standins/runtime/ClassBuilder.h"
#include "platform/standins/runtime/Runtime.h"

namespace zentari::platform {

namespace {

Notification* asNotification(runtime::Object* self)
{
    return dynamic_cast<Notification*>(self);
}

runtime::Class* registerNotificationClass()
{
    using runtime::Object;
    return runtime::ClassBuilder(Notification::kClassName, runtime::rootClass())
        .instancesOf<Notification>()
        .instanceMethod("name", [](Object* self) -> std::string {
            auto* notification = asNotification(self);
            return notification ? notification->name() : std::string();
        })
        .instanceMethod("object", [](Object* self) -> runtime::Id {
            auto* notification = asNotification(self);
            return notification ? notification->object() : nullptr;
        })
        .instanceMethod("userInfo", [](Object* self) -> std::optional<Map> {
            auto* notification = asNotification(self);
            return notification ? notification->userInfo() : std::nullopt;
        })
        .classMethod("notificationWithName:object:userInfo:",
                     [](Object*, const std::string& name, const runtime::Id& object, const std::optional<Map>& userInfo)
                         -> runtime::Id { return Notification::make(name, object, userInfo); })
        .registerClass();
}

}  // namespace

runtime::Class* Notification::notificationClass()
{
    static runtime::Class* cls = registerNotificationClass();
    return cls;
}

std::shared_ptr<Notification> Notification::make(std::string name, runtime::Id object, std::optional<Map> userInfo)
{
    auto notification = runtime::makeObject<Notification>(notificationClass());
    notification->name_ = std::move(name);
    notification->object_ = std::move(object);
    notification->userInfo_ = std::move(userInfo);
    return notification;
}

}  // namespace zentari::platform
