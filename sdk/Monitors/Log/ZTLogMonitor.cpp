/*
 * Collects log events from several sources and from an external buffer, filters them and sends on
 * what remains. Both inputs end in sendLogEvent, which drops events made inside the host's filter
 * and passes the others through filterEvent. That applies the level and source-type rules, then
 * the sanitizer, and builds a new event from the answer. Callbacks hold the monitor weakly, and a
 * mutex guards the list of allowed source types.
 */
#include "Monitors/Log/ZTLogMonitor.h"

#include <algorithm>

#include "Core/Monitors/ZTMonitorClass.h"
#include "Core/Monitors/ZTMonitorIds.h"
#include "Monitors/Log/LogInterceptor/ZTLumberjackLogInterceptor.h"
#include "Monitors/Log/LogInterceptor/ZTStdLogInterceptor.h"
#include "Monitors/Log/ZTHostLogFilterScope.h"
#include "Monitors/Log/ZTLogEventSourceType.h"
#include "Monitors/Log/ZTLogMonitorEvent.h"
#include "Monitors/Log/ZTZentariLogger.h"

namespace {

// Events of this level are dropped in filterEvent, whatever their source type.
constexpr ZTLogEventLevel kNeverSentLevel = 1;

}  // namespace

std::optional<std::string> ZTLogMonitor::monitorId()
{
    return ZT_LOG_MONITOR;
}

// shared_from_this throws while no shared pointer owns the monitor, so the callback is made only
// when one does. Otherwise the sources begin with an empty callback and get theirs in start.
void ZTLogMonitor::initWithArguments(const zentari::platform::Array& arguments)
{
    // The console source gets its callback now, not only at start, so that an uncaught-exception
    // report made before the first start already reaches the monitor.
    ZTLogInterceptor::LogCallback callback = weak_from_this().expired() ? nullptr : interceptorCallback();
    initWithArguments(arguments, {std::make_shared<ZTStdLogInterceptor>(callback),
                                  ZTLumberjackLogInterceptor::make(std::make_shared<ZTLumberjackLogTransformer>(), callback),
                                  ZTZentariLogger::defaultLogger()});
}

void ZTLogMonitor::initWithArguments(const zentari::platform::Array& arguments, std::vector<std::shared_ptr<ZTLogInterceptor>> interceptors)
{
    ZTMonitor::initWithArguments(arguments);
    interceptors_ = std::move(interceptors);
    setAllowedSources({ZTLogEventSourceTypeSystem, ZTLogEventSourceTypeUser});
}

void ZTLogMonitor::start()
{
    ZTMonitor::start();
    // A separate loop, so that every source has its callback before the first one starts
    // capturing.
    for (const auto& interceptor : interceptors_)
        interceptor->setLogCallback(interceptorCallback());
    for (const auto& interceptor : interceptors_)
        interceptor->start();
    externalBuffer()->setCallback(externalEventsCallback());
}

void ZTLogMonitor::stop()
{
    // The sources stop before the base monitor, the reverse of start. They keep their callbacks,
    // so an uncaught-exception report made later still reaches sendLogEvent.
    for (const auto& interceptor : interceptors_)
        interceptor->stop();
    externalBuffer()->setCallback(nullptr);
    ZTMonitor::stop();
}

std::vector<std::string> ZTLogMonitor::allowedSources() const
{
    std::lock_guard lock(mutex_);
    return allowedSources_;
}

void ZTLogMonitor::setAllowedSources(std::vector<std::string> sources)
{
    std::lock_guard lock(mutex_);
    allowedSources_ = std::move(sources);
}

bool ZTLogMonitor::isAllowedSource(const std::string& sourceType) const
{
    std::lock_guard lock(mutex_);
    return std::find(allowedSources_.begin(), allowedSources_.end(), sourceType) != allowedSources_.end();
}

ZTLogInterceptor::LogCallback ZTLogMonitor::interceptorCallback()
{
    // The monitor owns the sources and they own this callback; a strong pointer here would form a
    // cycle and keep them all alive.
    std::weak_ptr<ZTLogMonitor> weakSelf = std::static_pointer_cast<ZTLogMonitor>(shared_from_this());
    return [weakSelf](const std::shared_ptr<const ZTLogEvent>& event) {
        if (auto self = weakSelf.lock())
            self->sendLogEvent(event);
    };
}

ZTEventsBuffer::Callback ZTLogMonitor::externalEventsCallback()
{
    std::weak_ptr<ZTLogMonitor> weakSelf = std::static_pointer_cast<ZTLogMonitor>(shared_from_this());
    return [weakSelf](const std::vector<ZTEventsBuffer::Event>& events) {
        auto self = weakSelf.lock();
        if (!self)
            return;
        // The buffer carries events of a general type; those that are not log events are skipped.
        for (const auto& event : events)
            if (auto logEvent = std::dynamic_pointer_cast<const ZTLogEvent>(event))
                self->sendLogEvent(logEvent);
    };
}

void ZTLogMonitor::sendLogEvent(const std::shared_ptr<const ZTLogEvent>& event)
{
    // The mark travels inside the event, so the filter's own lines are recognised even when they
    // are delivered on another thread.
    if (!event || event->madeInsideHostFilter())
        return;
    auto filtered = filterEvent(event);
    if (!filtered)
        return;
    sendEventWithMonitorId(ZT_LOG_MONITOR, filtered);
}

std::shared_ptr<const ZTLogEvent> ZTLogMonitor::filterEvent(const std::shared_ptr<const ZTLogEvent>& event)
{
    // These tests come first so that the host's filter does not run for lines that would not be
    // sent anyway.
    if (!event || event->level() == kNeverSentLevel || !isAllowedSource(event->sourceType()))
        return nullptr;
    std::shared_ptr<const ZTSerializable> filtered;
    {
        // The scope covers the filter call alone. The event rebuilt below is made after it has
        // closed and so does not pick up this scope's mark.
        ZTHostLogFilterScope scope;
        filtered = sanitizer()->filterEvent(std::make_shared<ZTLogMonitorEvent>(event->message(), event->level()));
    }
    // A null answer, or an object of another type, means the line is dropped.
    auto result = std::dynamic_pointer_cast<const ZTLogMonitorEvent>(filtered);
    if (!result)
        return nullptr;
    // Message and level come from the filter's answer, while the tag, which the filter is not
    // given, comes from the original event.
    auto made = std::make_shared<ZTLogEvent>(result->message, result->level, event->tag());
    // The constructor sets "system", so without this copy a "user" line would change its source
    // type.
    made->setSourceType(event->sourceType());
    return made;
}

namespace {

// Makes the class known by name as soon as the library is loaded, so the registry can load it.
__attribute__((constructor)) void registerLogMonitorClass()
{
    static std::once_flag once;
    std::call_once(once, [] { ZTMonitorClass::registerClass(ZTMonitorClass::of<ZTLogMonitor>()); });
}

}  // namespace
