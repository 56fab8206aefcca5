#include "platform/dispatch/DispatchQueue.h"

#include <condition_variable>

#include "platform/dispatch/DispatchWorkerPool.h"
#include "platform/dispatch/MainQueue.h"

namespace zentari::platform {

namespace {

std::mutex& exceptionHandlerMutex()
{
    static auto* mutex = new std::mutex;
    return *mutex;
}

std::shared_ptr<const DispatchQueue::ExceptionHandler>& exceptionHandler()
{
    static auto* handler = new std::shared_ptr<const DispatchQueue::ExceptionHandler>;
    return *handler;
}

}  // namespace

thread_local const DispatchQueue::Frame* DispatchQueue::threadFrame_ = nullptr;

// A caller of `sync` waiting for its block; it lives on the caller's stack.
struct DispatchQueue::SyncWaiter {
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;

    void signal()
    {
        std::lock_guard lock(mutex);
        done = true;
        // Under the lock: the waiter may go as soon as it sees `done`.
        finished.notify_one();
    }

    void wait()
    {
        std::unique_lock lock(mutex);
        finished.wait(lock, [this] { return done; });
    }
};

DispatchQueue::DispatchQueue(std::string label, bool serial, Options options, DispatchExecutor& executor)
    : label_(std::move(label)),
      serial_(serial),
      qos_(options.qos),
      relativePriority_(options.relativePriority),
      clock_(options.clock ? std::move(options.clock) : DispatchClock::steady()),
      executor_(executor)
{
}

std::shared_ptr<DispatchQueue> DispatchQueue::make(std::string label, bool serial, Options options)
{
    DispatchWorkerPool& pool =
        options.qos == DispatchQualityOfService::Background ? DispatchWorkerPool::background() : DispatchWorkerPool::shared();
    return std::shared_ptr<DispatchQueue>(new DispatchQueue(std::move(label), serial, std::move(options), pool));
}

std::shared_ptr<DispatchQueue> DispatchQueue::serial(std::string label)
{
    return make(std::move(label), true, {});
}

std::shared_ptr<DispatchQueue> DispatchQueue::serial(std::string label, Options options)
{
    return make(std::move(label), true, std::move(options));
}

std::shared_ptr<DispatchQueue> DispatchQueue::concurrent(std::string label)
{
    return make(std::move(label), false, {});
}

std::shared_ptr<DispatchQueue> DispatchQueue::concurrent(std::string label, Options options)
{
    return make(std::move(label), false, std::move(options));
}

void DispatchQueue::async(DispatchBlock block)
{
    try {
        if (serial_)
            enqueue(Item{std::move(block)});
        else
            executor_.submit(shared_from_this(), std::move(block));
    } catch (...) {
        // Out of memory: the block is lost, but the caller (often a hook on a host thread) is not hurt.
    }
}

void DispatchQueue::enqueue(Item item)
{
    bool wantsTurn;
    {
        std::lock_guard lock(mutex_);
        items_.push_back(std::move(item));
        wantsTurn = !active_;
        active_ = true;
    }
    if (wantsTurn)
        executor_.submit(shared_from_this(), {});
}

void DispatchQueue::sync(const DispatchBlock& block)
{
    const auto keepAlive = shared_from_this();
    const Frame* caller = currentFrame();
    if (!serial_ || isHeldBy(caller)) {
        invoke(block, caller);
        return;
    }
    if (!executor_.threadBound() && tryRunWhileIdle(block, caller))
        return;
    SyncWaiter waiter;
    enqueue(Item{std::cref(block), caller, &waiter});
    waiter.wait();
}

bool DispatchQueue::tryRunWhileIdle(const DispatchBlock& block, const Frame* caller)
{
    {
        std::lock_guard lock(mutex_);
        if (active_)
            return false;
        active_ = true;
    }
    invoke(block, caller);
    bool wantsTurn;
    {
        std::lock_guard lock(mutex_);
        wantsTurn = !items_.empty();
        active_ = wantsTurn;
    }
    if (wantsTurn)
        executor_.submit(shared_from_this(), {});
    return true;
}

std::size_t DispatchQueue::drain(std::size_t limit)
{
    std::size_t ran = 0;
    while (ran < limit) {
        {
            std::lock_guard lock(mutex_);
            if (items_.empty()) {
                active_ = false;
                return ran;
            }
            if (items_.size() <= limit - ran) {
                turn_.swap(items_);
            } else {
                for (std::size_t i = ran; i < limit; ++i) {
                    turn_.push_back(std::move(items_.front()));
                    items_.pop_front();
                }
            }
        }
        const Frame* outer = threadFrame_;
        while (!turn_.empty()) {
            Item item = std::move(turn_.front());
            turn_.pop_front();
            invoke(item.block, item.caller ? item.caller : outer);
            if (item.waiter)
                item.waiter->signal();
            ++ran;
        }
    }
    {
        std::lock_guard lock(mutex_);
        if (items_.empty()) {
            active_ = false;
            return ran;
        }
    }
    executor_.submit(shared_from_this(), {});
    return ran;
}

std::size_t DispatchQueue::pendingCount() const
{
    std::lock_guard lock(mutex_);
    return items_.size();
}

void DispatchQueue::invoke(const DispatchBlock& block, const Frame* parent)
{
    Frame frame{this, parent};
    const Frame* saved = threadFrame_;
    threadFrame_ = &frame;
    try {
        if (block)
            block();
    } catch (...) {
        reportException(std::current_exception());
    }
    threadFrame_ = saved;
}

void DispatchQueue::reportException(std::exception_ptr exception) const
{
    std::shared_ptr<const ExceptionHandler> handler;
    {
        std::lock_guard lock(exceptionHandlerMutex());
        handler = exceptionHandler();
    }
    if (!handler || !*handler)
        return;
    try {
        (*handler)(label_, std::move(exception));
    } catch (...) {
    }
}

void DispatchQueue::setUncaughtExceptionHandler(ExceptionHandler handler)
{
    auto shared = std::make_shared<const ExceptionHandler>(std::move(handler));
    std::lock_guard lock(exceptionHandlerMutex());
    exceptionHandler() = std::move(shared);
}

DispatchWorkItem DispatchQueue::after(DispatchClock::Duration delay, DispatchBlock block)
{
    try {
        return DispatchWorkItem::schedule(shared_from_this(), delay, std::move(block));
    } catch (...) {
        return {};
    }
}

const DispatchQueue::Frame* DispatchQueue::currentFrame()
{
    if (threadFrame_)
        return threadFrame_;
    return MainQueue::hostThreadFrame();
}

bool DispatchQueue::isHeldBy(const Frame* frame) const
{
    for (; frame; frame = frame->parent) {
        if (frame->queue == this)
            return true;
    }
    return false;
}

bool DispatchQueue::isCurrent() const
{
    return isHeldBy(currentFrame());
}

DispatchQueue* DispatchQueue::current()
{
    const Frame* frame = currentFrame();
    return frame ? frame->queue : nullptr;
}

const std::string& DispatchQueue::currentLabel()
{
    static const std::string none;
    const DispatchQueue* queue = current();
    return queue ? queue->label() : none;
}

}  // namespace zentari::platform
