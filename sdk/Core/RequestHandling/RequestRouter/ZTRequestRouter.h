#pragma once

#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "Core/RequestHandling/RequestRouter/ZTRequestRegistry.h"
#include "Core/RequestHandling/RequestRouter/ZTRequestSubscription.h"

// Hands each decoded request to the callback that a monitor subscribed for its name. Subscriptions
// change on the facade's work queue while requests are routed on the WebSocket queue: the table is
// locked, and a callback is copied out and called outside the lock, so a handler may change
// subscriptions itself.
class ZTRequestRouter {
public:
    explicit ZTRequestRouter(std::shared_ptr<ZTRequestRegistry> requestRegistry);

    const std::shared_ptr<ZTRequestRegistry>& requestRegistry() const { return requestRegistry_; }

    // Registers each class; a subscription with a callback replaces the route of its name.
    void addRequestSubscriptions(const std::vector<ZTRequestSubscription>& subscriptions);
    // Unregisters each class's name and drops its route.
    void removeRequestSubscriptions(const std::vector<ZTRequestSubscription>& subscriptions);
    // Calls the route of the request's class synchronously on this thread; without one nothing happens.
    void routeRequest(const std::shared_ptr<ZTRequest>& request);

private:
    ZTRequestSubscription::Callback callbackFor(const ZTMessageID& requestName) const;

    std::shared_ptr<ZTRequestRegistry> requestRegistry_;
    mutable std::mutex mutex_;
    std::unordered_map<ZTMessageID, ZTRequestSubscription::Callback> callbacks_;
};
