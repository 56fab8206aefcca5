#pragma once

#include <optional>
#include <string>
#include <vector>

// Which names the notification hooks treat specially: the platform's own classes (their traffic
// is marked private) and the notifications never reported. Built once, at first use, and read
// without a lock afterwards.
class ZTNotificationsFilter {
public:
    static const ZTNotificationsFilter& filter();

    static bool isPrivate(const std::optional<std::string>& name);
    static bool isBlocked(const std::optional<std::string>& name);

    // Bisection search of a list sorted ascending; nil and the empty string are never contained.
    bool list(const std::vector<std::string>& sorted, const std::optional<std::string>& name) const;

    const std::vector<std::string>& typesList() const { return typesList_; }
    const std::vector<std::string>& blockedNotifications() const { return blockedNotifications_; }

private:
    ZTNotificationsFilter();

    std::vector<std::string> typesList_;
    std::vector<std::string> blockedNotifications_;
};
