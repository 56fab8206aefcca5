#pragma once

#include <memory>

#include "Core/Monitors/ZTEventsBuffer.h"
#include "Monitors/Analytics/ZTAnalyticSystemInfo.h"

// Observes one analytics library of the host and records what the host hands it.
class ZTAnalyticsHook {
public:
    virtual ~ZTAnalyticsHook() = default;

    // Keeps the buffer that everything recorded goes to, and hooks the library when it is present.
    virtual void install(std::shared_ptr<ZTEventsBuffer> eventsBuffer) = 0;
    virtual std::shared_ptr<ZTAnalyticSystemInfo> info() const = 0;
};
