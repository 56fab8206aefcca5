#include "platform/dispatch/DispatchWorkerPool.h"

#include <thread>
#include <vector>

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/dispatch/DispatchQueue.h"

namespace zentari::platform {

namespace {

// Set on the threads of background(); their nice value is passed on to every thread they start.
thread_local bool onBackgroundThread = false;

}  // namespace

DispatchWorkerPool& DispatchWorkerPool::shared()
{
    static auto* pool = new DispatchWorkerPool(std::nullopt);
    return *pool;
}

DispatchWorkerPool& DispatchWorkerPool::background()
{
    static auto* pool = [] {
        // The shared pool and its starter thread are made first, at the caller's priority.
        shared();
        return new DispatchWorkerPool(backgroundNiceValue());
    }();
    return *pool;
}

int DispatchWorkerPool::backgroundNiceValue()
{
    errno = 0;
    int processNice = getpriority(PRIO_PROCESS, static_cast<id_t>(getpid()));
    if (processNice == -1 && errno != 0)
        processNice = 0;
    return std::min(19, processNice + kBackgroundNiceIncrement);
}

DispatchWorkerPool::DispatchWorkerPool(std::optional<int> niceValue) : niceValue_(niceValue)
{
    if (niceValue_)
        return;
    try {
        std::thread([this] { startWorkersAskedFromBackgroundThreads(); }).detach();
    } catch (const std::system_error&) {
        // Without the starter, workers asked for on background threads wait for running ones.
    }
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

// Called with the lock held.
void DispatchWorkerPool::startWorker()
{
    ++threads_;
    ++coming_;
    if (!niceValue_ && onBackgroundThread) {
        ++workersToStart_;
        starterWanted_.notify_one();
        return;
    }
    startWorkerThread();
}

// Called with the lock held, after the worker was counted.
void DispatchWorkerPool::startWorkerThread()
{
    try {
        std::thread([this] { work(); }).detach();
    } catch (const std::system_error&) {
        // No thread to be had now: the job waits for a worker that is already running.
        --threads_;
        --coming_;
    }
}

void DispatchWorkerPool::startWorkersAskedFromBackgroundThreads()
{
    pthread_setname_np(pthread_self(), "zt-dispatch-start");
    std::unique_lock lock(mutex_);
    for (;;) {
        starterWanted_.wait(lock, [this] { return workersToStart_ > 0; });
        --workersToStart_;
        startWorkerThread();
    }
}

void DispatchWorkerPool::work()
{
    pthread_setname_np(pthread_self(), niceValue_ ? "zt-dispatch-bg" : "zt-dispatch");
    if (niceValue_) {
        onBackgroundThread = true;
        // Fails only when the thread already runs at a higher nice value, which then stays.
        setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), *niceValue_);
    }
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

}  // namespace zentari::platform
