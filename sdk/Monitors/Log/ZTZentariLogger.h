#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "Core/Monitors/ZTEventsBuffer.h"
#include "Monitors/Log/ZTLogInterceptor.h"

// The log source of the host's own ZTRLog calls. It collects from its creation, so lines written
// before the log monitor first starts wait in its buffer (at most the buffer's bound) and reach the
// monitor, in call order, when the monitor sets the callback. Stopped, it drops lines.
class ZTZentariLogger : public ZTLogInterceptor {
public:
    static const std::shared_ptr<ZTZentariLogger>& defaultLogger();
    static void logMessage(std::string message, std::optional<std::string> tag, ZTLogEventLevel level);

    explicit ZTZentariLogger(std::shared_ptr<ZTEventsBuffer> buffer);

    // A "user" event of the line into the buffer, when started.
    void log(std::string message, std::optional<std::string> tag, ZTLogEventLevel level);

    void start() override;
    void stop() override;
    bool isStarted() const { return started_.load(); }
    LogCallback logCallback() const override;
    // The buffer hands the callback every held line, then each new one, in order, outside its lock.
    void setLogCallback(LogCallback callback) override;

private:
    const std::shared_ptr<ZTEventsBuffer> buffer_;
    mutable std::mutex mutex_;
    std::atomic<bool> started_{true};
    LogCallback logCallback_;
};
