#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Core/Monitors/ZTMonitor.h"
#include "Monitors/Log/ZTLogEvent.h"
#include "Monitors/Log/ZTLogInterceptor.h"

// Streams the host's log lines as "log" events. Its sources (the console capture, the logging framework and the host's ZTRLog calls) and
// host-reported "log" events in its external buffer all go through one path: the source-type and
// level check, then the host's log filter (the monitor's sanitizer), then the event sender.
// Everything runs on the thread that produced the line, or, for lines that came while another
// thread was delivering from the same buffer, on that thread.
class ZTLogMonitor : public ZTMonitor {
public:
    static constexpr const char* kClassName = "ZTLogMonitor";
    static std::optional<std::string> monitorId();

    // With the process's log sources.
    void initWithArguments(const zentari::platform::Array& arguments) override;
    // With the given sources, in the order they are started.
    void initWithArguments(const zentari::platform::Array& arguments, std::vector<std::shared_ptr<ZTLogInterceptor>> interceptors);

    // Gives every source the callback, starts them, then takes the held host-reported events.
    void start() override;
    // Stops every source and the external delivery; the sources keep their callbacks.
    void stop() override;

    const std::vector<std::shared_ptr<ZTLogInterceptor>>& interceptors() const { return interceptors_; }
    std::vector<std::string> allowedSources() const;
    void setAllowedSources(std::vector<std::string> sources);

    void sendLogEvent(const std::shared_ptr<const ZTLogEvent>& event);
    // The event to send (a new one when the filter ran), or nullptr to drop it.
    std::shared_ptr<const ZTLogEvent> filterEvent(const std::shared_ptr<const ZTLogEvent>& event);

private:
    ZTLogInterceptor::LogCallback interceptorCallback();
    ZTEventsBuffer::Callback externalEventsCallback();
    bool isAllowedSource(const std::string& sourceType) const;

    std::vector<std::shared_ptr<ZTLogInterceptor>> interceptors_;
    mutable std::mutex mutex_;
    std::vector<std::string> allowedSources_;
};
