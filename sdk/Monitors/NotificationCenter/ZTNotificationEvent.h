#pragma once

#include <optional>
#include <string>

// What the three notification events share: the name they concern (nil when they concern every name).
class ZTNotificationEvent {
public:
    virtual ~ZTNotificationEvent() = default;
    virtual std::optional<std::string> notificationName() const = 0;
};
