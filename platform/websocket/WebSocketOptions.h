#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/websocket/ProxySettings.h"

namespace zentari::platform {

// How a WebSocketClient connects. The defaults are the production ones; tests shorten the times and
// add their own certificate authority.
struct WebSocketOptions {
    // Largest message sent or accepted: the frame codec's own cap on a frame.
    static constexpr std::size_t kDefaultMaximumMessageSize = std::size_t(64) << 20;

    // Extra fields of the upgrade request, in this order; a field given twice keeps the last value.
    std::vector<std::pair<std::string, std::string>> headers;
    // A PEM file of certificate authorities trusted beside the system's own. Verification of the
    // peer and of its host name is always on.
    std::string additionalTrustedCAFile;
    // Proxies to use; when unset, the process environment's at the time of `open`.
    std::optional<ProxySettings> proxy;
    // Limit on everything before the socket opens: name lookup, TCP, the proxy tunnel, TLS, upgrade.
    std::chrono::milliseconds openTimeout{30000};
    // Limit on the closing handshake, from the close frame sent or received until TCP is down.
    std::chrono::milliseconds closeTimeout{5000};
    std::size_t maximumMessageSize = kDefaultMaximumMessageSize;
    // Bytes of messages queued and not yet written beyond which a send is refused (a message alone
    // in the queue is always taken), so that a peer that stops reading cannot grow the queue.
    std::size_t maximumBufferedAmount = std::size_t(8) << 20;
    // Bytes of received messages waiting on the delegate queue beyond which reading pauses until
    // the delegate has taken enough of them.
    std::size_t maximumUndeliveredAmount = std::size_t(128) << 20;
};

}  // namespace zentari::platform
