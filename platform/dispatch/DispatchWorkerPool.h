#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/dispatch/DispatchExecutor.h"

namespace zentari::platform {

// The threads that run the queues' blocks. A job wakes an idle thread; when none is idle (or all idle
// ones are already being woken) a new one starts, up to kMaxThreads, so a block that blocks never
// starves the other queues. Threads idle for kKeepAlive end. A serial queue is one job at a time, so it
// never holds more than one thread.
//
// Two pools: shared() at the process's priority, and background() for queues of background quality
// of service, whose threads raise their own nice value by kBackgroundNiceIncrement (a per-thread
// value on Linux), so the SDK's background work yields to the host's threads without ever being
// starved. A thread inherits the nice value of the thread that starts it and cannot lower it back
// without privilege, so the shared pool never starts a worker on a background thread: a thread of
// its own, at the process's priority, starts those.
class DispatchWorkerPool : public DispatchExecutor {
public:
    static constexpr std::size_t kMaxThreads = 64;
    static constexpr std::chrono::seconds kKeepAlive{10};
    // Blocks a serial queue runs in one turn before it goes to the back of the line.
    static constexpr std::size_t kBlocksPerTurn = 256;
    static constexpr int kBackgroundNiceIncrement = 10;

    // Made on first use and never torn down.
    static DispatchWorkerPool& shared();
    static DispatchWorkerPool& background();
    // The nice value of background() threads: the process's own raised by the increment, at most 19.
    static int backgroundNiceValue();

    void submit(std::shared_ptr<DispatchQueue> queue, DispatchBlock block) override;
    bool threadBound() const override { return false; }

private:
    struct Job {
        std::shared_ptr<DispatchQueue> queue;
        DispatchBlock block;
    };
    // An idle thread. Each waits on its own signal, so a wake-up always reaches a thread that sleeps.
    struct Sleeper {
        std::condition_variable wake;
        bool woken = false;
    };

    explicit DispatchWorkerPool(std::optional<int> niceValue);
    void startWorker();
    void startWorkerThread();
    void startWorkersAskedFromBackgroundThreads();
    void work();
    bool sleep(Sleeper& self, std::unique_lock<std::mutex>& lock);
    static void run(Job& job);

    std::mutex mutex_;
    std::deque<Job> jobs_;
    std::vector<Sleeper*> sleepers_;
    std::size_t threads_ = 0;
    // Threads started or woken that have not yet come for a job.
    std::size_t coming_ = 0;
    // Set for background(): the nice value its threads take.
    const std::optional<int> niceValue_;
    // shared() only: workers asked for on background threads, for the starter thread.
    std::condition_variable starterWanted_;
    std::size_t workersToStart_ = 0;
};

}  // namespace zentari::platform
