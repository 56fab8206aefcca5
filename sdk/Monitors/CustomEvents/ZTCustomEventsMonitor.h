#pragma once

#include <optional>
#include <string>

#include "Core/Monitors/ZTMonitor.h"
#include "Monitors/CustomEvents/ZTCustomEventPayload.h"

// Sends the host's custom events as "user-event" at once, whether the monitor runs or not.
class ZTCustomEventsMonitor : public ZTMonitor {
public:
    static constexpr const char* kClassName = "ZTCustomEventsMonitor";
    static std::optional<std::string> monitorId();

    void send(const ZTCustomEventPayload& payload);
};
