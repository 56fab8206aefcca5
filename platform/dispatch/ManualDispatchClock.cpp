#include "platform/dispatch/ManualDispatchClock.h"

#include <algorithm>

#include "platform/dispatch/DispatchQueue.h"

namespace zentari::platform {

// Counts the deliveries whose work has not run yet. Shared with the tokens, which may outlive the clock.
struct ManualDispatchClock::Deliveries {
    std::mutex mutex;
    std::condition_variable done;
    std::size_t outstanding = 0;

    static std::shared_ptr<void> token(const std::shared_ptr<Deliveries>& deliveries)
    {
        {
            std::lock_guard lock(deliveries->mutex);
            ++deliveries->outstanding;
        }
        return std::shared_ptr<void>(deliveries.get(), [deliveries](void*) {
            std::lock_guard lock(deliveries->mutex);
            if (--deliveries->outstanding == 0)
                deliveries->done.notify_all();
        });
    }

    void waitUntilAllRan()
    {
        std::unique_lock lock(mutex);
        done.wait(lock, [this] { return outstanding == 0; });
    }
};

ManualDispatchClock::ManualDispatchClock(TimePoint start) : now_(start), deliveries_(std::make_shared<Deliveries>()) {}

DispatchClock::TimePoint ManualDispatchClock::now() const
{
    std::lock_guard lock(mutex_);
    return now_;
}

DispatchClock::AlarmId ManualDispatchClock::schedule(TimePoint deadline, Fire fire)
{
    std::lock_guard lock(mutex_);
    AlarmId id = nextId_++;
    alarms_.emplace(Key{deadline, id}, std::move(fire));
    deadlines_.emplace(id, deadline);
    return id;
}

void ManualDispatchClock::cancel(AlarmId id)
{
    Fire dropped;
    {
        std::lock_guard lock(mutex_);
        auto found = deadlines_.find(id);
        if (found == deadlines_.end())
            return;
        auto alarm = alarms_.find(Key{found->second, id});
        dropped = std::move(alarm->second);
        alarms_.erase(alarm);
        deadlines_.erase(found);
    }
}

void ManualDispatchClock::advance(Duration by)
{
    TimePoint until;
    {
        std::lock_guard lock(mutex_);
        until = now_ + by;
    }
    const bool mayWait = DispatchQueue::current() == nullptr;
    Fire fire;
    while (takeDue(until, fire)) {
        auto token = Deliveries::token(deliveries_);
        try {
            fire(std::move(token));
        } catch (...) {
        }
        fire = nullptr;
        if (mayWait)
            deliveries_->waitUntilAllRan();
    }
}

bool ManualDispatchClock::takeDue(TimePoint until, Fire& fire)
{
    std::lock_guard lock(mutex_);
    if (alarms_.empty() || alarms_.begin()->first.first > until) {
        now_ = std::max(now_, until);
        return false;
    }
    auto due = alarms_.extract(alarms_.begin());
    deadlines_.erase(due.key().second);
    now_ = std::max(now_, due.key().first);
    fire = std::move(due.mapped());
    return true;
}

std::size_t ManualDispatchClock::pendingAlarms() const
{
    std::lock_guard lock(mutex_);
    return alarms_.size();
}

}  // namespace zentari::platform
