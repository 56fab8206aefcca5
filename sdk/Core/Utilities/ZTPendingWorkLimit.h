#pragma once

#include <atomic>
#include <cstddef>
#include <string>

// Bounds the work a producer has handed to a queue and that has not run yet, so a host that
// produces faster than the queue works cannot grow it without end. Work beyond the limit is
// refused; each time refusing starts it is logged once (level 8), until the backlog has drained.
class ZTPendingWorkLimit {
public:
    ZTPendingWorkLimit(size_t limit, std::string tag) : limit_(limit), tag_(std::move(tag)) {}

    // True when the work may be queued; it must then call leave() once it has run.
    bool tryEnter();
    void leave();
    size_t pending() const { return pending_.load(std::memory_order_acquire); }
    // A new bound for the work entered from now on; what already waits stays.
    void setLimit(size_t limit) { limit_.store(limit, std::memory_order_release); }

private:
    std::atomic<size_t> limit_;
    const std::string tag_;
    std::atomic<size_t> pending_{0};
    std::atomic<bool> refusing_{false};
};
