#pragma once

#include <optional>
#include <string>

#include "Core/RequestHandling/ZTRequest.h"
#include "platform/values/Value.h"

// "notification-center.post-notification": {"notification": {"name": text, "userInfo": map}}.
class ZTPostNotificationRequest : public ZTRequest {
public:
    static ZTMessageID requestName() { return ZTMessageID("notification-center.post-notification"); }

    explicit ZTPostNotificationRequest(const ZTPacket& packet);

    // Nil when "notification" is not a map or its "name" is not text.
    const std::optional<std::string>& name() const { return name_; }
    const zentari::platform::Value& userInfo() const { return userInfo_; }

private:
    std::optional<std::string> name_;
    zentari::platform::Value userInfo_;
};
