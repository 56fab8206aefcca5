#include "platform/dispatch/DispatchTimer.h"

#include <mutex>
#include <vector>

namespace zentari::platform {

// The shared state of a timer: reached by the clock's alarm (weakly) and by each queued run (strongly),
// so a run in progress keeps its handler alive however the timer's owner lets go.
class DispatchTimer::Source : public std::enable_shared_from_this<DispatchTimer::Source> {
public:
    Source(std::shared_ptr<DispatchQueue> queue, DispatchClock::Duration interval, DispatchBlock handler, std::shared_ptr<DispatchClock> clock)
        : queue_(std::move(queue)), clock_(std::move(clock)), interval_(interval), handler_(std::move(handler))
    {
    }

    void begin(DispatchClock::Duration startDelay)
    {
        std::lock_guard lock(mutex_);
        arm(clock_->now() + startDelay);
    }

    void cancel()
    {
        DispatchBlock released;
        std::vector<std::shared_ptr<void>> deliveries;
        {
            std::lock_guard lock(mutex_);
            if (cancelled_)
                return;
            cancelled_ = true;
            clock_->cancel(alarm_);
            if (!running_ && !runQueued_)
                released.swap(handler_);
            deliveries.swap(deliveries_);
        }
    }

    bool cancelled() const
    {
        std::lock_guard lock(mutex_);
        return cancelled_;
    }

private:
    void arm(DispatchClock::TimePoint deadline)
    {
        alarm_ = clock_->schedule(deadline, [weak = weak_from_this(), deadline](std::shared_ptr<void> token) {
            if (auto source = weak.lock())
                source->fire(deadline, std::move(token));
        });
    }

    void fire(DispatchClock::TimePoint deadline, std::shared_ptr<void> token)
    {
        {
            std::lock_guard lock(mutex_);
            if (cancelled_)
                return;
            if (token)
                deliveries_.push_back(std::move(token));
            if (interval_.count() > 0)
                arm(nextDeadline(deadline));
            tickPending_ = true;
            if (runQueued_)
                return;
            runQueued_ = true;
        }
        queue_->async([source = shared_from_this()] { source->run(); });
    }

    DispatchClock::TimePoint nextDeadline(DispatchClock::TimePoint deadline) const
    {
        const auto now = clock_->now();
        auto next = deadline + interval_;
        if (next <= now)
            next += ((now - next) / interval_ + 1) * interval_;
        return next;
    }

    void run()
    {
        // Both go once the lock is released and the run is over: the tokens tell the manual clock that
        // this run is done, and the handler's captures may lead back here.
        std::vector<std::shared_ptr<void>> deliveries;
        DispatchBlock released;
        {
            std::lock_guard lock(mutex_);
            deliveries.swap(deliveries_);
            if (cancelled_) {
                runQueued_ = false;
                released.swap(handler_);
                return;
            }
            running_ = true;
            tickPending_ = false;
        }
        // Finishes the run also when the handler throws; the queue then deals with the exception.
        struct Finish {
            Source& source;
            ~Finish() { source.finishRun(); }
        } finish{*this};
        handler_();
    }

    void finishRun()
    {
        DispatchBlock released;
        bool again;
        {
            std::lock_guard lock(mutex_);
            running_ = false;
            again = tickPending_ && !cancelled_;
            runQueued_ = again;
            if (cancelled_)
                released.swap(handler_);
        }
        if (again)
            queue_->async([source = shared_from_this()] { source->run(); });
    }

    const std::shared_ptr<DispatchQueue> queue_;
    const std::shared_ptr<DispatchClock> clock_;
    const DispatchClock::Duration interval_;

    mutable std::mutex mutex_;
    DispatchBlock handler_;
    DispatchClock::AlarmId alarm_ = 0;
    bool cancelled_ = false;
    bool runQueued_ = false;
    bool running_ = false;
    bool tickPending_ = false;
    // Tokens of the ticks the next run answers (the manual clock waits for them).
    std::vector<std::shared_ptr<void>> deliveries_;
};

DispatchTimer::DispatchTimer(std::shared_ptr<Source> source, Schedule schedule) : source_(std::move(source)), schedule_(schedule) {}

std::shared_ptr<DispatchTimer> DispatchTimer::start(std::shared_ptr<DispatchQueue> queue, Schedule schedule, DispatchBlock handler,
                                                    std::shared_ptr<DispatchClock> clock)
{
    if (!clock)
        clock = queue->clock();
    auto source = std::make_shared<Source>(std::move(queue), schedule.interval, std::move(handler), std::move(clock));
    source->begin(schedule.startDelay);
    return std::shared_ptr<DispatchTimer>(new DispatchTimer(std::move(source), schedule));
}

DispatchTimer::~DispatchTimer()
{
    source_->cancel();
}

void DispatchTimer::cancel()
{
    source_->cancel();
}

bool DispatchTimer::isCancelled() const
{
    return source_->cancelled();
}

}  // namespace zentari::platform
