#include "Monitors/NotificationCenter/ZTPostNotificationRequest.h"

ZTPostNotificationRequest::ZTPostNotificationRequest(const ZTPacket& packet) : ZTRequest(packet)
{
    const zentari::platform::Map* notification = requestPayload()["notification"].map();
    if (!notification)
        return;
    if (const std::string* text = notification->get("name").string())
        name_ = *text;
    userInfo_ = notification->get("userInfo");
}
