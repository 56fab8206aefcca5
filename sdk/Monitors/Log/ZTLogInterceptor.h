#pragma once

#include <functional>
#include <memory>

#include "Monitors/Log/ZTLogEvent.h"

// A source of log lines for the log monitor. The monitor sets the callback before it starts the
// source; the source calls it with each line it turns into an event, on whatever thread it has.
class ZTLogInterceptor {
public:
    using LogCallback = std::function<void(const std::shared_ptr<const ZTLogEvent>& event)>;

    virtual ~ZTLogInterceptor() = default;

    virtual void start() = 0;
    virtual void stop() = 0;
    virtual LogCallback logCallback() const = 0;
    virtual void setLogCallback(LogCallback callback) = 0;
};
