#include "platform/dispatch/MainQueue.h"

#include <atomic>

#include <pthread.h>

#include "platform/dispatch/DispatchClock.h"

namespace zentari::platform {

namespace {

// Read by every current-queue check made off a queue, so they do not need the instance to exist.
std::atomic<bool> drainedByHost{false};
std::atomic<std::thread::id> hostThread{};

}  // namespace

MainQueue::MainQueue()
    : queue_(new DispatchQueue(kLabel, true, DispatchQueue::Options{DispatchQualityOfService::UserInteractive, 0, DispatchClock::steady()}, *this)),
      hostFrame_{queue_.get(), nullptr}
{
}

MainQueue& MainQueue::instance()
{
    // Never destroyed: blocks may still be handed to it while the process exits.
    static auto* main = new MainQueue;
    return *main;
}

const std::shared_ptr<DispatchQueue>& MainQueue::queue()
{
    return instance().queue_;
}

void MainQueue::serveOnThread()
{
    auto& main = instance();
    std::lock_guard lock(main.mutex_);
    drainedByHost = false;
    hostThread = std::thread::id();
    main.onWorkAvailable_ = nullptr;
    if (main.pending_) {
        main.startServingThreadLocked();
        main.workAvailable_.notify_one();
    }
}

void MainQueue::drainOnHost(std::function<void()> onWorkAvailable)
{
    auto& main = instance();
    {
        std::lock_guard lock(main.mutex_);
        main.onWorkAvailable_ = onWorkAvailable;
        hostThread = std::this_thread::get_id();
        drainedByHost = true;
    }
    // The serving thread checks the mode before each block: once it lets go, it is done.
    if (main.drainingThread_.load() != std::this_thread::get_id())
        std::lock_guard servingThreadDone(main.drainMutex_);
    if (onWorkAvailable && main.queue_->pendingCount() > 0)
        onWorkAvailable();
}

bool MainQueue::isDrainedByHost()
{
    return drainedByHost;
}

std::size_t MainQueue::drain()
{
    auto& main = instance();
    const auto self = std::this_thread::get_id();
    if (main.drainingThread_.load() == self)
        return 0;
    std::unique_lock drainLock(main.drainMutex_, std::try_to_lock);
    if (!drainLock.owns_lock())
        return 0;
    main.drainingThread_ = self;
    {
        std::lock_guard lock(main.mutex_);
        main.pending_ = false;
    }
    const std::size_t waiting = main.queue_->pendingCount();
    const std::size_t ran = waiting > 0 ? main.queue_->drain(waiting) : 0;
    main.drainingThread_ = std::thread::id();
    return ran;
}

const DispatchQueue::Frame* MainQueue::hostThreadFrame()
{
    if (drainedByHost.load(std::memory_order_acquire) && hostThread.load() == std::this_thread::get_id())
        return &instance().hostFrame_;
    return nullptr;
}

void MainQueue::submit(std::shared_ptr<DispatchQueue>, DispatchBlock)
{
    std::function<void()> notifyHost;
    {
        std::lock_guard lock(mutex_);
        pending_ = true;
        if (drainedByHost) {
            notifyHost = onWorkAvailable_;
        } else {
            startServingThreadLocked();
            workAvailable_.notify_one();
        }
    }
    if (notifyHost) {
        try {
            notifyHost();
        } catch (...) {
        }
    }
}

void MainQueue::startServingThreadLocked()
{
    if (servingThreadStarted_)
        return;
    try {
        std::thread([this] { serve(); }).detach();
        servingThreadStarted_ = true;
    } catch (const std::system_error&) {
        // Tried again with the next block handed over.
    }
}

void MainQueue::serve()
{
    pthread_setname_np(pthread_self(), "zt-main-queue");
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            workAvailable_.wait(lock, [this] { return pending_ && !drainedByHost; });
            pending_ = false;
        }
        std::lock_guard drainLock(drainMutex_);
        drainingThread_ = std::this_thread::get_id();
        // One block at a time, so that a host taking the queue over waits for one block at most.
        while (!drainedByHost && queue_->drain(1) > 0) {
        }
        drainingThread_ = std::thread::id();
    }
}

}  // namespace zentari::platform
