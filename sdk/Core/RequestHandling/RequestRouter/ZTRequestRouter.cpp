#include "Core/RequestHandling/RequestRouter/ZTRequestRouter.h"

#include "Core/Environment/Logger/ZTLogger.h"

ZTRequestRouter::ZTRequestRouter(std::shared_ptr<ZTRequestRegistry> requestRegistry)
    : requestRegistry_(std::move(requestRegistry))
{
}

void ZTRequestRouter::addRequestSubscriptions(const std::vector<ZTRequestSubscription>& subscriptions)
{
    for (const auto& subscription : subscriptions) {
        requestRegistry_->registerRequestClass(subscription.requestClass());
        if (!subscription.requestCallback())
            continue;
        {
            std::lock_guard lock(mutex_);
            callbacks_.insert_or_assign(subscription.messageID(), subscription.requestCallback());
        }
        ZT_LOG(ZTLogLevel::Routine, "REQUEST-ROUTER", "Added route with callback: %@", subscription.messageID().description());
    }
}

void ZTRequestRouter::removeRequestSubscriptions(const std::vector<ZTRequestSubscription>& subscriptions)
{
    for (const auto& subscription : subscriptions) {
        requestRegistry_->unregisterRequestClass(subscription.requestClass());
        {
            std::lock_guard lock(mutex_);
            callbacks_.erase(subscription.messageID());
        }
        ZT_LOG(ZTLogLevel::Routine, "REQUEST-ROUTER", "Dropped route with callback: %@", subscription.messageID().description());
    }
}

ZTRequestSubscription::Callback ZTRequestRouter::callbackFor(const ZTMessageID& requestName) const
{
    std::lock_guard lock(mutex_);
    auto found = callbacks_.find(requestName);
    return found == callbacks_.end() ? nullptr : found->second;
}

void ZTRequestRouter::routeRequest(const std::shared_ptr<ZTRequest>& request)
{
    if (!request)
        return;
    const ZTMessageID& requestName = request->requestClass().requestName();
    ZT_LOG(ZTLogLevel::Routine, "REQUEST-ROUTER", "Routing request: %@:%@", requestName.description(), request->requestID());
    ZTRequestSubscription::Callback callback = callbackFor(requestName);
    if (!callback)
        return;
    ZT_LOG(ZTLogLevel::Routine, "REQUEST-FLOW", "Invoking callback for request");
    callback(request);
}
