#pragma once

#include <memory>

#include "platform/dispatch/DispatchBlock.h"
#include "platform/dispatch/DispatchClock.h"
#include "platform/dispatch/DispatchQueue.h"

namespace zentari::platform {

// A timer source: runs its handler on a queue after a start delay and then every interval, until it
// is cancelled or the last reference to it goes (which cancels it).
//
// The handler never runs twice at once, also on a concurrent queue: a tick that falls due while the
// handler still runs, or still waits on its queue, is folded into the next run. A clock that fell
// behind by several intervals (a stopped process, a blocked queue) gives one run and keeps the original
// rhythm. The leeway is how late a tick may come; both clocks fire on time, so it is kept, not used.
class DispatchTimer {
public:
    struct Schedule {
        DispatchClock::Duration startDelay{0};
        // Zero: the handler runs once.
        DispatchClock::Duration interval{0};
        DispatchClock::Duration leeway{0};
    };

    // The clock is the queue's unless one is given.
    static std::shared_ptr<DispatchTimer> start(std::shared_ptr<DispatchQueue> queue, Schedule schedule, DispatchBlock handler,
                                                std::shared_ptr<DispatchClock> clock = nullptr);

    // A handler that holds its target weakly: it gets the target while it lives, and nothing happens
    // once it is gone.
    template <class Target, class Handler>
    static std::shared_ptr<DispatchTimer> start(std::shared_ptr<DispatchQueue> queue, Schedule schedule, std::weak_ptr<Target> target,
                                                Handler handler, std::shared_ptr<DispatchClock> clock = nullptr)
    {
        return start(
            std::move(queue), schedule,
            [target = std::move(target), handler = std::move(handler)] {
                if (auto strong = target.lock())
                    handler(*strong);
            },
            std::move(clock));
    }

    ~DispatchTimer();
    DispatchTimer(const DispatchTimer&) = delete;
    DispatchTimer& operator=(const DispatchTimer&) = delete;

    // No run starts after this returns; a run in progress on another thread finishes. Safe from the
    // handler itself. The handler is released once no run needs it.
    void cancel();
    bool isCancelled() const;
    const Schedule& schedule() const { return schedule_; }

private:
    class Source;

    DispatchTimer(std::shared_ptr<Source> source, Schedule schedule);

    std::shared_ptr<Source> source_;
    const Schedule schedule_;
};

}  // namespace zentari::platform
