#pragma once

#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/dispatch/DispatchBlock.h"
#include "platform/dispatch/DispatchClock.h"
#include "platform/dispatch/DispatchExecutor.h"
#include "platform/dispatch/DispatchQualityOfService.h"
#include "platform/dispatch/DispatchWorkItem.h"

namespace zentari::platform {

// A labelled queue of blocks. A serial queue runs its blocks one at a time in the order they came; a
// concurrent queue starts each block as soon as a thread is free.
//
// Lifetime: queues are shared. Every block handed over with `async` (or `sync`) runs, also when the
// last outside reference goes first: queued work keeps the queue alive, and the queue goes when its
// last block is done, without anyone waiting for it. Delayed blocks (`after`) that have not fallen due
// by then are dropped.
//
// An exception that escapes a block is caught, handed to the uncaught-exception handler when one is
// set, and dropped; the queue goes on with its next block.
class DispatchQueue : public std::enable_shared_from_this<DispatchQueue> {
public:
    struct Options {
        DispatchQualityOfService qos = DispatchQualityOfService::Default;
        // Kept for the record, like the quality of service.
        int relativePriority = 0;
        // The clock of `after` and of timers on this queue; the steady clock when empty.
        std::shared_ptr<DispatchClock> clock;
    };
    using ExceptionHandler = std::function<void(const std::string& queueLabel, std::exception_ptr exception)>;

    static std::shared_ptr<DispatchQueue> serial(std::string label);
    static std::shared_ptr<DispatchQueue> serial(std::string label, Options options);
    static std::shared_ptr<DispatchQueue> concurrent(std::string label);
    static std::shared_ptr<DispatchQueue> concurrent(std::string label, Options options);

    DispatchQueue(const DispatchQueue&) = delete;
    DispatchQueue& operator=(const DispatchQueue&) = delete;

    const std::string& label() const { return label_; }
    bool isSerial() const { return serial_; }
    DispatchQualityOfService qualityOfService() const { return qos_; }
    int relativePriority() const { return relativePriority_; }
    const std::shared_ptr<DispatchClock>& clock() const { return clock_; }

    // Hands the block over and returns at once. Never throws.
    void async(DispatchBlock block);
    // Runs the block on the queue and returns when it is done. When the calling thread already runs
    // this queue (its own block, or a block that reached here through `sync` calls), the block runs
    // at once, inline, instead of waiting for itself. A serial queue with nothing to do runs the block
    // on the calling thread; the main queue always runs it on its own thread.
    void sync(const DispatchBlock& block);
    // Runs the block on the queue once `delay` has passed on the queue's clock, unless it is cancelled
    // first. Dropping the returned item does not cancel.
    DispatchWorkItem after(DispatchClock::Duration delay, DispatchBlock block);

    // True when the calling thread runs this queue: inside one of its blocks, or inside a block that
    // this queue's block reached through `sync`.
    bool isCurrent() const;
    // The queue whose block the calling thread runs (the innermost, through `sync`), or none.
    static DispatchQueue* current();
    // The label of current(), or the empty string off any queue.
    static const std::string& currentLabel();

    // Called (on the queue's thread) with every exception a block let escape. The handler must not throw.
    static void setUncaughtExceptionHandler(ExceptionHandler handler);

private:
    friend class DispatchWorkerPool;
    friend class MainQueue;

    // One link of the chain of queues the calling thread runs.
    struct Frame {
        DispatchQueue* queue;
        const Frame* parent;
    };
    struct SyncWaiter;
    struct Item {
        DispatchBlock block;
        const Frame* caller = nullptr;
        SyncWaiter* waiter = nullptr;
    };

    DispatchQueue(std::string label, bool serial, Options options, DispatchExecutor& executor);

    static std::shared_ptr<DispatchQueue> make(std::string label, bool serial, Options options);
    static const Frame* currentFrame();
    bool isHeldBy(const Frame* frame) const;
    void enqueue(Item item);
    bool tryRunWhileIdle(const DispatchBlock& block, const Frame* caller);
    void invoke(const DispatchBlock& block, const Frame* parent);
    void reportException(std::exception_ptr exception) const;

    // Executor side. drain runs up to `limit` blocks of a serial queue and returns how many ran; when
    // more remain it asks the executor for another turn.
    std::size_t drain(std::size_t limit);
    void runConcurrentBlock(const DispatchBlock& block) { invoke(block, nullptr); }
    std::size_t pendingCount() const;

    // The innermost queue the calling thread runs.
    static thread_local const Frame* threadFrame_;

    const std::string label_;
    const bool serial_;
    const DispatchQualityOfService qos_;
    const int relativePriority_;
    const std::shared_ptr<DispatchClock> clock_;
    DispatchExecutor& executor_;

    mutable std::mutex mutex_;
    std::deque<Item> items_;
    // A serial queue is active from the moment it has work until its drainer finds it empty: either a
    // turn was asked of the executor, or a drainer or an idle-queue `sync` holds it.
    bool active_ = false;
    // Only the holder of the active queue touches this: the blocks of its current turn.
    std::deque<Item> turn_;
};

}  // namespace zentari::platform
