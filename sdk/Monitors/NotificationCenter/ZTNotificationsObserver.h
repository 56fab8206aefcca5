#pragma once

#include <atomic>
#include <memory>

#include "Core/Monitors/ZTEventsBuffer.h"
#include "Monitors/NotificationCenter/ZTNotificationPost.h"
#include "Monitors/NotificationCenter/ZTNotificationRemoval.h"
#include "Monitors/NotificationCenter/ZTNotificationSubscription.h"
#include "platform/standins/runtime/Object.h"

// Where the notification hooks hand their events, when they come from the default center. The
// hooks capture only while a consumer is set; events still on their way when it is removed are
// dropped.
class ZTNotificationsObserver {
public:
    static const std::shared_ptr<ZTNotificationsObserver>& defaultObserver();

    explicit ZTNotificationsObserver(std::shared_ptr<ZTEventsBuffer> buffer);

    // An empty callback removes the consumer.
    void setCallback(ZTEventsBuffer::Callback callback);
    bool hasConsumer() const { return hasConsumer_.load(std::memory_order_acquire); }

    void trackSubscription(const std::shared_ptr<ZTNotificationSubscription>& event, const zentari::platform::runtime::Id& sender);
    void trackRemoval(const std::shared_ptr<ZTNotificationRemoval>& event, const zentari::platform::runtime::Id& sender);
    void trackPost(const std::shared_ptr<ZTNotificationPost>& event, const zentari::platform::runtime::Id& sender);
    void trackEvent(ZTEventsBuffer::Event event, const zentari::platform::runtime::Id& sender);
    // Only the default center's traffic is kept.
    bool senderAllowed(const zentari::platform::runtime::Id& sender) const;

    const std::shared_ptr<ZTEventsBuffer>& eventBuffer() const { return eventBuffer_; }

private:
    std::shared_ptr<ZTEventsBuffer> eventBuffer_;
    std::atomic<bool> hasConsumer_{false};
};
