/*
 * Checks the notification filter by reading its two name lists from the shared filter object and
 * then asking the static isPrivate and isBlocked about sample names. A name counts only when it
 * equals a listed one. The two answers are independent: a private class name is not blocked here,
 * and a blocked notification is not private.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "Monitors/NotificationCenter/ZTNotificationsFilter.h"
#include "platform/standins/notifications/NotificationCenter.h"

TEST(ZTNotificationsFilter, KeepsBothListsSortedAndFindsOnlyWholeListedNames)
{
    const ZTNotificationsFilter& filter = ZTNotificationsFilter::filter();
    EXPECT_TRUE(std::is_sorted(filter.typesList().begin(), filter.typesList().end()));
    EXPECT_TRUE(std::is_sorted(filter.blockedNotifications().begin(), filter.blockedNotifications().end()));
    EXPECT_EQ(filter.blockedNotifications().size(), 15u);
    // The spaces at both ends of the list leave two empty names, which never match.
    EXPECT_EQ(std::count(filter.typesList().begin(), filter.typesList().end(), ""), 2);

    struct Case {
        std::optional<std::string> name;
        bool isPrivate;
        bool isBlocked;
    };
    // NSObjec is a class name cut short, to show that a prefix is no match. The empty string
    // answers false although the type list holds it twice.
    const Case cases[] = {
        {zentari::platform::NotificationCenter::kClassName, true, false},
        {zentari::platform::NotificationCenter::kObserverTokenClassName, true, false},
        {"__NSArrayM", true, false},
        {"NSObjec", false, false},
        {"HostDocument", false, false},
        {"", false, false},
        {std::nullopt, false, false},
        {"NSFileHandleReadCompletionNotification", false, true},
        {"NSObjectsChangedInManagingContextNotification", false, true},
        {"_NSSQLCoreTransactionStateChangeNotification", false, true},
        {"NSManagedObjectContextDidSaveNotification", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ZTNotificationsFilter::isPrivate(c.name), c.isPrivate) << c.name.value_or("nil");
        EXPECT_EQ(ZTNotificationsFilter::isBlocked(c.name), c.isBlocked) << c.name.value_or("nil");
    }
}
