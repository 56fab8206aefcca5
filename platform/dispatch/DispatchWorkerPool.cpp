#include "platform/dispatch/DispatchWorkerPool.h"

#include <thread>
#include <vector>

#include <pthread.h>

#include "platform/dispatch/DispatchQueue.h"

namespace platform {

DispatchWorkerPool& DispatchWorkerPool::shared()
{
    static auto* pool = new DispatchWorkerPool;
    return *pool;
}

void DispatchWorkerPool::submit(std::shared_ptr<DispatchQueue> queue, DispatchBlock block)
{
    std::lock_guard lock(mutex_);
    jobs_.push_back(Job{std::move(queue), std::move(block)});
    if (jobs_.size() <= coming_)
        return;
    if (!sleepers_.empty()) {
        Sleeper* sleeper = sleepers_.back();
        sleepers_.pop_back();
        sleeper->woken = true;
        ++coming_;
        // Under the lock: the sleeper cannot give up and go before it is woken.
        sleeper->wake.notify_one();
    } else if (threads_ < kMaxThreads) {
        startWorker();
    }
}

void DispatchWorkerPool::startWorker()
{
    try {
        std::thread([this] { work(); }).detach();
        ++threads_;
        ++coming_;
    } catch (const std::system_error&) {
        // No thread to be had now: the job waits for a worker that is already running.
    }
}

void DispatchWorkerPool::work()
{
    pthread_setname_np(pthread_self(), "zt-dispatch");
    Sleeper self;
    std::unique_lock lock(mutex_);
    --coming_;
    for (;;) {
        // Workers take jobs until none is left, so a burst of work wakes few threads.
        while (!jobs_.empty()) {
            Job job = std::move(jobs_.front());
            jobs_.pop_front();
            lock.unlock();
            run(job);
            // The block and the queue reference go before the lock is taken again: their destructors
            // may submit more work.
            job = Job{};
            lock.lock();
        }
        if (!sleep(self, lock)) {
            --threads_;
            return;
        }
    }
}

bool DispatchWorkerPool::sleep(Sleeper& self, std::unique_lock<std::mutex>& lock)
{
    self.woken = false;
    sleepers_.push_back(&self);
    if (self.wake.wait_for(lock, kKeepAlive, [&] { return self.woken; })) {
        --coming_;
        return true;
    }
    std::erase(sleepers_, &self);
    return false;
}

void DispatchWorkerPool::run(Job& job)
{
    if (job.block)
        job.queue->runConcurrentBlock(job.block);
    else
        job.queue->drain(kBlocksPerTurn);
}

}  // namespace platform
