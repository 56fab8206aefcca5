#include "Core/Monitors/ZTEventsBuffer.h"

#include "Core/Environment/Logger/ZTLogger.h"

void ZTEventsBuffer::setCallback(Callback callback)
{
    std::unique_lock lock(mutex_);
    callback_ = callback ? std::make_shared<const Callback>(std::move(callback)) : nullptr;
    if (!callback_ || events_.empty() || delivering_)
        return;
    std::vector<Event> held(std::make_move_iterator(events_.begin()), std::make_move_iterator(events_.end()));
    events_.clear();
    deliver(lock, std::move(held));
}

void ZTEventsBuffer::addEvent(Event event)
{
    std::unique_lock lock(mutex_);
    if (events_.size() >= kMaximumHeldEvents) {
        bool startsDropping = !dropping_;
        dropping_ = true;
        bool keepNewest = !callback_;
        Event dropped;
        if (keepNewest) {
            dropped = std::move(events_.front());
            events_.pop_front();
            events_.push_back(std::move(event));
        } else {
            dropped = std::move(event);
        }
        SharedDropHandler dropHandler = dropHandler_;
        lock.unlock();
        if (startsDropping)
            logDropping(keepNewest);
        if (dropHandler)
            notifyDropped(*dropHandler, dropped);
        return;
    }
    if (!callback_ || delivering_) {
        events_.push_back(std::move(event));
        return;
    }
    std::vector<Event> one;
    one.push_back(std::move(event));
    deliver(lock, std::move(one));
}

// Runs on the thread that found nobody delivering, and hands over until the list is empty or the
// callback is gone. The lock is released around every call of the callback.
void ZTEventsBuffer::deliver(std::unique_lock<std::mutex>& lock, std::vector<Event> first)
{
    delivering_ = true;
    std::vector<Event> batch = std::move(first);
    for (;;) {
        SharedCallback callback = callback_;
        lock.unlock();
        try {
            (*callback)(batch);
        } catch (...) {
            // A consumer that throws loses only the events it was given.
        }
        batch.clear();
        lock.lock();
        if (events_.empty())
            dropping_ = false;
        if (!callback_ || events_.empty())
            break;
        batch.push_back(std::move(events_.front()));
        events_.pop_front();
    }
    delivering_ = false;
}

void ZTEventsBuffer::logDropping(bool newest)
{
    if (newest)
        ZT_LOG(ZTLogLevel::Warning, "CORE", "Events buffer holds %lu events with no consumer; dropping the oldest", kMaximumHeldEvents);
    else
        ZT_LOG(ZTLogLevel::Warning, "CORE", "Events buffer has %lu events waiting for its consumer; dropping new ones", kMaximumHeldEvents);
}

void ZTEventsBuffer::setDropHandler(DropHandler handler)
{
    std::lock_guard lock(mutex_);
    dropHandler_ = handler ? std::make_shared<const DropHandler>(std::move(handler)) : nullptr;
}

void ZTEventsBuffer::notifyDropped(const DropHandler& handler, const Event& dropped)
{
    try {
        handler(dropped);
    } catch (...) {
        // The producer is a host thread: nothing unwinds into it.
    }
}

size_t ZTEventsBuffer::heldCount() const
{
    std::lock_guard lock(mutex_);
    return events_.size();
}
