#include "Monitors/NotificationCenter/ZTNotificationsFilter.h"

#include <algorithm>
#include <string_view>

namespace {

// The classes the platform layer registers in the object runtime, one space before, between and
// after the names.
constexpr std::string_view kPrivateTypes =
    " NSObject NSMutableArray __NSArrayM NSNotification NSNotificationCenter __NSObserver NSUserDefaults"
    " NSURLSession NSURLSessionTask NSURLSessionDataTask NSURLSessionConfiguration NSURLConnection"
    " NSPersistentStoreCoordinator NSPersistentStore NSManagedObjectContext NSManagedObject NSManagedObjectModel"
    " NSEntityDescription NSFetchRequest CLLocationManager CLLocation ";

std::vector<std::string> splitAtSpaces(std::string_view text)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t space = text.find(' '); space != std::string_view::npos; space = text.find(' ', start)) {
        parts.emplace_back(text.substr(start, space - start));
        start = space + 1;
    }
    parts.emplace_back(text.substr(start));
    return parts;
}

std::vector<std::string> sorted(std::vector<std::string> names)
{
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

ZTNotificationsFilter::ZTNotificationsFilter()
    : typesList_(sorted(splitAtSpaces(kPrivateTypes))),
      blockedNotifications_(sorted({
          "NSFileHandleReadCompletionNotification",
          "UIViewAnimationDidStopNotification",
          "UIViewAnimationDidCommitNotification",
          "UIScreenBrightnessDidChangeNotification",
          "UIStatusBarTimeItemViewDidMoveNotification",
          "UIKeyboardTaskQueueIsEmptyNotification",
          "AppleKeyboardsPreferencesChangedNotification",
          "AppleKeyboardsSettingsChangedNotification",
          "_NSSQLCoreTransactionStateChangeNotification",
          "_NSManagedObjectContextDidSaveObjectIDsPrivateNotification",
          "NSSQLConnectionBeginTransactionNotification",
          "NSManagedObjectContextDidSaveObjectIDsNotification",
          "NSSQLConnectionCommitTransactionNotification",
          "_NSObjectsChangedInManagingContextPrivateNotification",
          "NSObjectsChangedInManagingContextNotification",
      }))
{
}

const ZTNotificationsFilter& ZTNotificationsFilter::filter()
{
    static const ZTNotificationsFilter* instance = new ZTNotificationsFilter();
    return *instance;
}

bool ZTNotificationsFilter::isPrivate(const std::optional<std::string>& name)
{
    const ZTNotificationsFilter& shared = filter();
    return shared.list(shared.typesList_, name);
}

bool ZTNotificationsFilter::isBlocked(const std::optional<std::string>& name)
{
    const ZTNotificationsFilter& shared = filter();
    return shared.list(shared.blockedNotifications_, name);
}

bool ZTNotificationsFilter::list(const std::vector<std::string>& sorted, const std::optional<std::string>& name) const
{
    if (!name || name->empty())
        return false;
    auto found = std::lower_bound(sorted.begin(), sorted.end(), *name);
    return found != sorted.end() && *found == *name;
}
