#pragma once

#include <optional>
#include <string>

#include "Core/ObjectMapping/ZTModel.h"
#include "Core/Protocol/MessageCodec/ZTPayloadInfoProtocol.h"
#include "Monitors/NotificationCenter/ZTNotificationEvent.h"

// "notification-subscription-removed": an observer's registrations removed from the default
// center, for one name and object or (both nil) all of them. Flat keys; no time, order or flag.
class ZTNotificationRemoval final : public ZTModel<ZTNotificationRemoval, "ZTNotificationRemoval">,
                                    public ZTPayloadInfoProtocol,
                                    public ZTNotificationEvent {
public:
    ZTNotificationRemoval(std::optional<std::string> name, std::optional<std::string> subscriberClass,
                          std::optional<std::string> sender);

    static ZTEKObjectMapping objectMapping();
    std::string payloadId() const override { return "notification-subscription-removed"; }
    std::optional<std::string> notificationName() const override { return name; }
    std::string description() const override;

    std::optional<std::string> name;
    std::optional<std::string> sender;
    std::optional<std::string> subscriberClass;
};
