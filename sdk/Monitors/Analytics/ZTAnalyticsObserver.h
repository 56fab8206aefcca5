#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "Core/Monitors/ZTEventsBuffer.h"
#include "Monitors/Analytics/ZTAnalyticsHook.h"

// Binds one library hook to its own events buffer. The five default observers (Firebase, Google
// Analytics, Mixpanel, Flurry, Adobe, in that order) are built when the library loads, whether or
// not the analytics monitor is ever configured, and live for the process; until a monitor sets
// their callbacks the buffers keep what the hooks record, up to the buffer's limit.
class ZTAnalyticsObserver {
public:
    explicit ZTAnalyticsObserver(std::shared_ptr<ZTEventsBuffer> eventsBuffer);

    // Builds the default observers, once per process.
    static void buildDefaultObservers();
    static std::vector<std::shared_ptr<ZTAnalyticsObserver>> defaultObservers();

    const std::shared_ptr<ZTEventsBuffer>& eventsBuffer() const { return eventsBuffer_; }
    std::shared_ptr<ZTAnalyticsHook> hook() const;
    std::shared_ptr<ZTAnalyticSystemInfo> info() const;

    // Hands the callback to the buffer, which delivers through it what it holds and then each
    // later event.
    void setCallback(ZTEventsBuffer::Callback callback);
    void installHook(std::shared_ptr<ZTAnalyticsHook> hook);

private:
    const std::shared_ptr<ZTEventsBuffer> eventsBuffer_;
    mutable std::mutex mutex_;
    std::shared_ptr<ZTAnalyticsHook> hook_;
};
