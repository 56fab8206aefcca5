#include "platform/dispatch/DispatchWorkItem.h"

#include <atomic>

#include "platform/dispatch/DispatchQueue.h"

namespace zentari::platform {

struct DispatchWorkItem::State {
    std::atomic<bool> cancelled{false};
    // Weak, so that an armed alarm (which holds this state) does not keep its own clock alive.
    std::weak_ptr<DispatchClock> clock;
    DispatchClock::AlarmId alarm = 0;
};

DispatchWorkItem DispatchWorkItem::schedule(const std::shared_ptr<DispatchQueue>& queue, DispatchClock::Duration delay, DispatchBlock block)
{
    auto state = std::make_shared<State>();
    const auto& clock = queue->clock();
    state->clock = clock;
    // The queue is held weakly until the block falls due: a pending delay does not keep a dropped
    // queue (and through it the clock) alive.
    auto fire = [weakQueue = std::weak_ptr<DispatchQueue>(queue), state, block = std::move(block)](std::shared_ptr<void> token) mutable {
        auto target = weakQueue.lock();
        if (!target || state->cancelled.load())
            return;
        target->async([state, block = std::move(block), token = std::move(token)] {
            if (!state->cancelled.load())
                block();
        });
    };
    state->alarm = clock->schedule(clock->now() + delay, std::move(fire));
    return DispatchWorkItem(std::move(state));
}

void DispatchWorkItem::cancel() const
{
    if (!state_ || state_->cancelled.exchange(true))
        return;
    if (auto clock = state_->clock.lock())
        clock->cancel(state_->alarm);
}

bool DispatchWorkItem::isCancelled() const
{
    return state_ && state_->cancelled.load();
}

}  // namespace zentari::platform
