#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/dispatch/DispatchQueue.h"
#include "platform/standins/runtime/Object.h"
#include "platform/values/Map.h"

// The hooks on the platform's notification center: six of its methods exchanged for replacements
// that call through first and then report subscriptions, removals and posts to the shared
// ZTNotificationsObserver. Subscriptions and posts are made into events on one background queue,
// in the order they happened; removals on the calling thread. Nothing is captured while the monitor
// has no consumer set, and at most kMaximumPendingEvents wait on the queue.
class ZTNotificationCenterObserving {
public:
    static constexpr const char* kProcessingQueueLabel = "com.zentari.notificationMonitor.processingQueue";
    static constexpr size_t kMaximumPendingEvents = 10000;

    // Once per process, and only when injection is allowed; the hooks are never removed.
    static void installHooks();
    // The queue events are made on; null until the hooks are installed.
    static std::shared_ptr<zentari::platform::DispatchQueue> processingQueue();

    // Takes the object's class name at once and makes the post event on the processing queue. The
    // call stack holds return addresses, the hook's own frame first.
    static void postNotificationWithName(const zentari::platform::runtime::Id& center, const std::string& name,
                                         const zentari::platform::runtime::Id& object, const std::optional<zentari::platform::Map>& userInfo,
                                         std::vector<uintptr_t> callStack);
    // Whether a hook reports nothing: no consumer is set, or the name is blocked.
    static bool shouldSkip(const std::optional<std::string>& name);
    // Subscriptions and posts queued and not yet made into events.
    static size_t pendingEvents();
    // Replaces kMaximumPendingEvents as the bound, so a test can fill it without making ten
    // thousand events, each with its call stack symbolicated.
    static void setMaximumPendingEventsForTesting(size_t limit);
};
