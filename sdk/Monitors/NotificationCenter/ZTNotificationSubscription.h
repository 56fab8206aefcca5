#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "Core/ObjectMapping/ZTModel.h"
#include "Core/Protocol/MessageCodec/ZTPayloadInfoProtocol.h"
#include "Monitors/NotificationCenter/ZTNotificationEvent.h"
#include "platform/values/Date.h"

// "notification-subscription-added": an observer registered on the default center. A block
// registration has no subscriber class and no selector. Its time is local, unlike a post's.
class ZTNotificationSubscription final : public ZTModel<ZTNotificationSubscription, "ZTNotificationSubscription">,
                                         public ZTPayloadInfoProtocol,
                                         public ZTNotificationEvent {
public:
    // Takes the next process-wide order number and the present moment.
    ZTNotificationSubscription(std::optional<std::string> name, std::optional<std::string> subscriber,
                               std::optional<std::string> selector, std::optional<std::string> sender);

    static ZTEKObjectMapping objectMapping();
    std::string payloadId() const override { return "notification-subscription-added"; }
    std::optional<std::string> notificationName() const override { return name; }
    std::string description() const override;

    // Private when the subscriber, or else the object it is restricted to, is of the platform's own classes.
    void updatePrivateState();

    std::optional<std::string> name;
    std::optional<std::string> sender;
    std::optional<std::string> subscriber;
    bool privateSubscription = false;
    zentari::platform::Date date;
    std::optional<std::string> selector;
    int32_t order = 0;
};
