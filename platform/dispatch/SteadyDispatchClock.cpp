#include "platform/dispatch/SteadyDispatchClock.h"

#include <mutex>
#include <unordered_map>

#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>

namespace zentari::platform {

// The armed alarms, shared with the timer handlers so that a handler never outlives what it touches.
struct SteadyDispatchClock::Alarms {
    std::mutex mutex;
    std::unordered_map<AlarmId, std::shared_ptr<boost::asio::steady_timer>> timers;
    AlarmId nextId = 1;

    // Removes the alarm; true when it was still armed, so only one of firing and cancelling wins.
    std::shared_ptr<boost::asio::steady_timer> take(AlarmId id)
    {
        std::lock_guard lock(mutex);
        auto found = timers.find(id);
        if (found == timers.end())
            return nullptr;
        auto timer = std::move(found->second);
        timers.erase(found);
        return timer;
    }
};

SteadyDispatchClock::SteadyDispatchClock(IoContextThread& io) : io_(io), alarms_(std::make_shared<Alarms>()) {}

DispatchClock::TimePoint SteadyDispatchClock::now() const
{
    return std::chrono::steady_clock::now();
}

DispatchClock::AlarmId SteadyDispatchClock::schedule(TimePoint deadline, Fire fire)
{
    auto timer = std::make_shared<boost::asio::steady_timer>(io_.context());
    AlarmId id;
    {
        std::lock_guard lock(alarms_->mutex);
        id = alarms_->nextId++;
        alarms_->timers.emplace(id, timer);
    }
    // Asio timers are not safe to touch from several threads, so every operation on one runs on the
    // I/O thread.
    boost::asio::post(io_.context(), [alarms = alarms_, timer, id, deadline, fire = std::move(fire)]() mutable {
        timer->expires_at(deadline);
        timer->async_wait([alarms, timer, id, fire = std::move(fire)](const boost::system::error_code&) {
            if (alarms->take(id))
                fire(nullptr);
        });
    });
    return id;
}

void SteadyDispatchClock::cancel(AlarmId id)
{
    if (auto timer = alarms_->take(id))
        boost::asio::post(io_.context(), [timer] { timer->cancel(); });
}

}  // namespace zentari::platform
