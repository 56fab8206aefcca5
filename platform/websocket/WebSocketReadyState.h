#pragma once

namespace zentari::platform {

// Where a WebSocket connection is in its life; the numbers are the ones callers compare against.
enum class WebSocketReadyState : int {
    Connecting = 0,
    Open = 1,
    Closing = 2,
    Closed = 3,
};

}  // namespace zentari::platform
