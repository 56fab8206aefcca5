#pragma once

#include <cstdint>

// What the connection controller reports to the facade through its control-event callback.
enum ZTControlEvent : uint64_t {
    ZTControlEventNone = 0,
    // The session API rejected the configuration; the facade stops the SDK.
    ZTControlEventConfigurationRejected = 1,
    // The WebSocket opened; the facade hands the host the session's public URL.
    ZTControlEventConnectionOpened = 2,
};
