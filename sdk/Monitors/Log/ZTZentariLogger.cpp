#include "Monitors/Log/ZTZentariLogger.h"

#include "Monitors/Log/ZTLogEventSourceType.h"

const std::shared_ptr<ZTZentariLogger>& ZTZentariLogger::defaultLogger()
{
    // Never destroyed: host threads may log while the process exits.
    static const auto* logger = new std::shared_ptr<ZTZentariLogger>(std::make_shared<ZTZentariLogger>(std::make_shared<ZTEventsBuffer>()));
    return *logger;
}

void ZTZentariLogger::logMessage(std::string message, std::optional<std::string> tag, ZTLogEventLevel level)
{
    defaultLogger()->log(std::move(message), std::move(tag), level);
}

ZTZentariLogger::ZTZentariLogger(std::shared_ptr<ZTEventsBuffer> buffer) : buffer_(std::move(buffer)) {}

void ZTZentariLogger::log(std::string message, std::optional<std::string> tag, ZTLogEventLevel level)
{
    if (!started_.load())
        return;
    auto event = std::make_shared<ZTLogEvent>(std::move(message), level, std::move(tag));
    event->setSourceType(ZTLogEventSourceTypeUser);
    buffer_->addEvent(std::move(event));
}

void ZTZentariLogger::start()
{
    std::lock_guard lock(mutex_);
    started_.store(true);
}

void ZTZentariLogger::stop()
{
    std::lock_guard lock(mutex_);
    started_.store(false);
}

ZTZentariLogger::LogCallback ZTZentariLogger::logCallback() const
{
    std::lock_guard lock(mutex_);
    return logCallback_;
}

void ZTZentariLogger::setLogCallback(LogCallback callback)
{
    {
        std::lock_guard lock(mutex_);
        logCallback_ = callback;
    }
    if (!callback) {
        buffer_->setCallback(nullptr);
        return;
    }
    buffer_->setCallback([callback = std::move(callback)](const std::vector<ZTEventsBuffer::Event>& events) {
        for (const auto& event : events)
            if (auto logEvent = std::dynamic_pointer_cast<const ZTLogEvent>(event))
                callback(logEvent);
    });
}
