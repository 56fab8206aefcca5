/*
 * Holds a replaceable filter and applies it to HTTP events, leaving events of other types as they
 * are.
 */
#include "Monitors/HTTP/ZTHTTPMonitorSanitizer.h"

ZTHTTPMonitorSanitizer::Filter ZTHTTPMonitorSanitizer::filter() const
{
    std::lock_guard lock(mutex_);
    return filter_;
}

void ZTHTTPMonitorSanitizer::setFilter(Filter filter)
{
    std::lock_guard lock(mutex_);
    filter_ = std::move(filter);
}

std::shared_ptr<ZTHTTPEvent> ZTHTTPMonitorSanitizer::filterHTTPEvent(std::shared_ptr<ZTHTTPEvent> event) const
{
    // The filter runs on a copy, outside the lock, so it may itself call setFilter, and a
    // replacement cannot destroy it while it runs.
    Filter current = filter();
    if (!event || !current || event->blocked)
        return event;
    return current(std::move(event));
}

std::shared_ptr<const ZTSerializable> ZTHTTPMonitorSanitizer::filterEvent(std::shared_ptr<const ZTSerializable> event)
{
    auto httpEvent = std::dynamic_pointer_cast<const ZTHTTPEvent>(event);
    if (!httpEvent)
        return event;
    // The incoming event is const, so the filter gets a copy it may change.
    return filterHTTPEvent(std::make_shared<ZTHTTPEvent>(*httpEvent));
}
