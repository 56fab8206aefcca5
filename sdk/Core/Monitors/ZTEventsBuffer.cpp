#include "Core/Monitors/ZTEventsBuffer.h"

#include "Core/Environment/Logger/ZTLogger.h"

void ZTEventsBuffer::setCallback(Callback callback)
{
    std::lock_guard lock(mutex_);
    callback_ = std::move(callback);
    if (!callback_ || events_.empty())
        return;
    std::vector<Event> held(events_.begin(), events_.end());
    events_.clear();
    dropping_ = false;
    callback_(held);
}

void ZTEventsBuffer::addEvent(Event event)
{
    std::lock_guard lock(mutex_);
    if (callback_) {
        callback_({std::move(event)});
        return;
    }
    if (events_.size() >= kMaximumHeldEvents) {
        events_.pop_front();
        if (!dropping_)
            ZT_LOG(8, "CORE", "Events buffer holds %lu events with no consumer; dropping the oldest", kMaximumHeldEvents);
        dropping_ = true;
    }
    events_.push_back(std::move(event));
}

size_t ZTEventsBuffer::heldCount() const
{
    std::lock_guard lock(mutex_);
    return events_.size();
}
