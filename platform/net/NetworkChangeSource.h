#pragma once

#include <functional>

namespace zentari::platform {

// Tells when the machine's network configuration may have changed (links, addresses, routes), so a
// reachability answer may be out of date. Tests put a source in its place that they trigger by hand.
class NetworkChangeSource {
public:
    using Listener = std::function<void()>;

    virtual ~NetworkChangeSource() = default;
    // Begins watching. The listener runs on a thread of the source's choosing and must be quick.
    // False when the source cannot watch; the listener is then never called.
    virtual bool start(Listener listener) = 0;
    // Ends watching. When it returns the listener is not running and is never called again.
    virtual void stop() = 0;
};

}  // namespace zentari::platform
