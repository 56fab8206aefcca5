#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/dispatch/DispatchExecutor.h"
#include "platform/dispatch/DispatchQueue.h"

namespace zentari::platform {

// The main queue: one serial queue for work that belongs on the application's main thread. Linux has
// no run loop that would drain it, so by default a thread of its own serves it. A host with an event
// loop of its own takes it over with drainOnHost(): from then on no thread serves it, and the host
// calls drain() from its loop (on being told that work arrived, or on every turn).
//
// While the host drains it, the host's thread counts as running the main queue at all times, also
// between drains (as a main thread does): isCurrent() is true there, and `sync` onto the main queue
// from that thread runs the block inline. `sync` from any other thread waits until the host drains.
class MainQueue final : private DispatchExecutor {
public:
    static constexpr const char* kLabel = "platform.main-queue";

    static const std::shared_ptr<DispatchQueue>& queue();

    // A thread serves the queue (the default).
    static void serveOnThread();
    // The calling thread becomes the host's main thread and the only one that drains the queue; call
    // it from that thread, before the host's loop starts. Returns once the serving thread has finished
    // the block it was running. onWorkAvailable, when given, is called when work already waits, and
    // each time the queue goes from idle to having work, on the thread that handed the work over (any
    // thread, a hook's included): it must return at once, e.g. by waking the host's loop.
    static void drainOnHost(std::function<void()> onWorkAvailable = {});
    static bool isDrainedByHost();
    // Runs, on the calling thread, the blocks that wait on the queue now (not those they add), and
    // returns how many ran. Does nothing inside a block of the main queue, or while another thread
    // drains it.
    static std::size_t drain();

private:
    friend class DispatchQueue;

    MainQueue();
    static MainQueue& instance();
    // What the host's thread runs outside any block: the main queue while the host drains it.
    static const DispatchQueue::Frame* hostThreadFrame();

    void submit(std::shared_ptr<DispatchQueue> queue, DispatchBlock block) override;
    bool threadBound() const override { return true; }
    void startServingThreadLocked();
    void serve();

    std::shared_ptr<DispatchQueue> queue_;
    DispatchQueue::Frame hostFrame_;

    std::mutex mutex_;
    std::condition_variable workAvailable_;
    bool pending_ = false;
    bool servingThreadStarted_ = false;
    std::function<void()> onWorkAvailable_;

    // Held by whoever runs the queue's blocks: the serving thread or a draining host.
    std::mutex drainMutex_;
    std::atomic<std::thread::id> drainingThread_{};
};

}  // namespace zentari::platform
