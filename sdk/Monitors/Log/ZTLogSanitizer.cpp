#include "Monitors/Log/ZTLogSanitizer.h"

ZTLogSanitizer::Filter ZTLogSanitizer::filter() const
{
    std::lock_guard lock(mutex_);
    return filter_;
}

void ZTLogSanitizer::setFilter(Filter filter)
{
    std::lock_guard lock(mutex_);
    filter_ = std::move(filter);
}

std::shared_ptr<const ZTSerializable> ZTLogSanitizer::filterEvent(std::shared_ptr<const ZTSerializable> event)
{
    auto logEvent = std::dynamic_pointer_cast<const ZTLogMonitorEvent>(event);
    Filter current = filter();
    if (!logEvent || !current)
        return event;
    std::optional<ZTLogMonitorEvent> filtered = current(*logEvent);
    if (!filtered)
        return nullptr;
    return std::make_shared<ZTLogMonitorEvent>(std::move(*filtered));
}
