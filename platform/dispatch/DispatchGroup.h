#pragma once

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/dispatch/DispatchBlock.h"
#include "platform/dispatch/DispatchClock.h"
#include "platform/dispatch/DispatchQueue.h"

namespace zentari::platform {

// Counts work in flight and tells when all of it is done.
class DispatchGroup : public std::enable_shared_from_this<DispatchGroup> {
public:
    static std::shared_ptr<DispatchGroup> make();

    DispatchGroup(const DispatchGroup&) = delete;
    DispatchGroup& operator=(const DispatchGroup&) = delete;

    void enter();
    // A leave without a matching enter is ignored.
    void leave();
    // Runs the block on the queue as part of the group: it leaves when the block is done.
    void async(const std::shared_ptr<DispatchQueue>& queue, DispatchBlock block);
    // Hands the block to the queue once the group is empty: at once when it is empty now.
    void notify(const std::shared_ptr<DispatchQueue>& queue, DispatchBlock block);
    // Blocks the calling thread until the group is empty, or (with a timeout, in real time) until the
    // timeout passed; true when the group is empty. Waiting on a serial queue for work that needs that
    // same queue never ends.
    bool wait(DispatchClock::Duration timeout);
    void wait();

private:
    DispatchGroup() = default;

    std::mutex mutex_;
    std::condition_variable empty_;
    std::size_t count_ = 0;
    std::vector<std::pair<std::shared_ptr<DispatchQueue>, DispatchBlock>> notifications_;
};

}  // namespace zentari::platform
