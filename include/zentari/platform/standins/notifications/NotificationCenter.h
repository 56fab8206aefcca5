#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "zentari/platform/standins/notifications/Notification.h"
#include "zentari/platform/standins/runtime/Class.h"
#include "zentari/platform/standins/runtime/Object.h"
#include "zentari/platform/standins/runtime/Selector.h"

namespace zentari::platform {

class DispatchQueue;

// "NSNotificationCenter": observers register for a name (nil: every name) and an object (nil: any
// object); a post reaches every matching registration synchronously, on the posting thread, in the
// order of registration, and with no lock of the center held. Observers are held weakly; the token
// of a block registration ("__NSObserver") is held until it is removed.
//
// The public calls send their selectors, so an exchanged method takes effect; the methods work on
// private primitives and never send one another.
class NotificationCenter : public runtime::Object {
public:
    static constexpr const char* kClassName = "NSNotificationCenter";
    static constexpr const char* kObserverTokenClassName = "__NSObserver";

    using Name = std::optional<std::string>;
    using ObserverBlock = std::function<void(const std::shared_ptr<Notification>&)>;
    using QueuePointer = std::shared_ptr<DispatchQueue>;

    // "+defaultCenter": one center for the process.
    static std::shared_ptr<NotificationCenter> defaultCenter();
    // A center of its own.
    static std::shared_ptr<NotificationCenter> make();
    // The registered class (registered on first use).
    static runtime::Class* centerClass();

    // The observer receives selector with the notification as its one argument (an Id).
    void addObserver(const runtime::Id& observer, runtime::Selector selector, const Name& name, const runtime::Id& object);
    // Without a queue the block runs on the posting thread; with one, on that queue while the post waits.
    runtime::Id addObserverForName(const Name& name, const runtime::Id& object, QueuePointer queue, ObserverBlock block);
    void removeObserver(const runtime::Id& observer);
    // Removes the observer's registrations for that name and object (nil: any).
    void removeObserver(const runtime::Id& observer, const Name& name, const runtime::Id& object);
    void postNotification(const std::shared_ptr<Notification>& notification);
    void postNotificationName(const std::string& name, const runtime::Id& object,
                              const std::optional<Map>& userInfo = std::nullopt);

private:
    struct Registration;
    struct Delivery;
    friend runtime::Class* registerCenterClass();

    void addRegistration(Registration registration);
    void removeRegistrations(const runtime::Id& observer, const Name& name, const runtime::Id& object);
    std::vector<Delivery> deliveriesFor(const Notification& notification);
    void deliver(const std::shared_ptr<Notification>& notification);

    std::mutex mutex_;
    std::vector<Registration> registrations_;
};

}  // namespace zentari::platform
