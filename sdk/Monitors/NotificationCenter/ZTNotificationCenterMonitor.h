#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Core/Monitors/ZTMonitor.h"
#include "Monitors/NotificationCenter/ZTNotificationsObserver.h"
#include "Monitors/NotificationCenter/ZTPostNotificationRequest.h"
#include "platform/standins/notifications/NotificationCenter.h"
#include "platform/values/Error.h"

// Reports the default notification center's traffic (posts, subscriptions, removals) while it runs,
// and posts notifications for the service ("notification-center.post-notification"), also while
// stopped, on its request queue, where the host's observers run. Its first start installs the
// center's hooks for the rest of the process.
class ZTNotificationCenterMonitor : public ZTMonitor {
public:
    static constexpr const char* kClassName = "ZTNotificationCenterMonitor";
    static constexpr const char* kErrorDomain = "kNotificationMonitorDomain";
    static constexpr int64_t kInvalidNotificationNameCode = 101;

    static std::optional<std::string> monitorId();

    // With the default center and the shared observer.
    void initWithArguments(const zentari::platform::Array& arguments) override;
    void initWithArguments(const zentari::platform::Array& arguments, std::shared_ptr<zentari::platform::NotificationCenter> center,
                           std::shared_ptr<ZTNotificationsObserver> observer);

    void start() override;
    void stop() override;
    void handleNotificationRequest(const std::shared_ptr<ZTPostNotificationRequest>& request);
    static zentari::platform::Error invalidNotificationNameError();

    const std::shared_ptr<zentari::platform::NotificationCenter>& notificationCenter() const { return notificationCenter_; }
    const std::shared_ptr<ZTNotificationsObserver>& observer() const { return observer_; }

private:
    std::shared_ptr<zentari::platform::NotificationCenter> notificationCenter_;
    std::shared_ptr<ZTNotificationsObserver> observer_;
};
