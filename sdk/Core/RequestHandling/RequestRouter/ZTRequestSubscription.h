#pragma once

#include <functional>
#include <memory>

#include "Core/RequestHandling/ZTRequest.h"
#include "Core/RequestHandling/ZTRequestClass.h"

// A request class bound to the handler of the monitor that answers it.
class ZTRequestSubscription {
public:
    using Callback = std::function<void(const std::shared_ptr<ZTRequest>&)>;

    // An empty callback registers the class without a route.
    ZTRequestSubscription(const ZTRequestClass& requestClass, Callback requestCallback)
        : requestClass_(&requestClass), requestCallback_(std::move(requestCallback))
    {
    }

    // A subscription whose handler takes the request as its own class.
    template <class Request>
    static ZTRequestSubscription forRequest(std::function<void(const std::shared_ptr<Request>&)> handler)
    {
        Callback callback;
        if (handler) {
            callback = [handler = std::move(handler)](const std::shared_ptr<ZTRequest>& request) {
                handler(std::static_pointer_cast<Request>(request));
            };
        }
        return ZTRequestSubscription(ZTRequestClass::of<Request>(), std::move(callback));
    }

    const ZTRequestClass& requestClass() const { return *requestClass_; }
    const Callback& requestCallback() const { return requestCallback_; }
    const ZTMessageID& messageID() const { return requestClass_->requestName(); }

private:
    const ZTRequestClass* requestClass_;
    Callback requestCallback_;
};
