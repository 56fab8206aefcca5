#pragma once

#include <functional>
#include <memory>

namespace zentari::platform {
class DispatchQueue;
}

// Whether the session API's host can be reached, and word when that changes. Level-triggered: the
// first callback after start reports the current level, whatever it is.
class ZTReachability {
public:
    using Callback = std::function<void(bool reachable)>;

    virtual ~ZTReachability() = default;
    virtual bool reachableNow() = 0;
    // Callbacks run on the serial queue. False when changes cannot be watched.
    virtual bool start(std::shared_ptr<zentari::platform::DispatchQueue> queue, Callback callback) = 0;
    // When it returns, no callback runs any more (except one that calls stop itself).
    virtual void stop() = 0;
};
