#pragma once

#include <memory>

#include "platform/dispatch/DispatchBlock.h"
#include "platform/dispatch/DispatchClock.h"

namespace zentari::platform {

class DispatchQueue;

// A delayed block, as `DispatchQueue::after` returns it: a handle that can still stop it. Copies share
// the block; an empty item cancels nothing.
class DispatchWorkItem {
public:
    DispatchWorkItem() = default;

    // The block will not start: not when its time comes, and not when it already waits on its queue.
    // A block that already started runs to its end.
    void cancel() const;
    bool isCancelled() const;
    explicit operator bool() const { return state_ != nullptr; }

private:
    friend class DispatchQueue;
    struct State;

    explicit DispatchWorkItem(std::shared_ptr<State> state) : state_(std::move(state)) {}
    static DispatchWorkItem schedule(const std::shared_ptr<DispatchQueue>& queue, DispatchClock::Duration delay, DispatchBlock block);

    std::shared_ptr<State> state_;
};

}  // namespace zentari::platform
