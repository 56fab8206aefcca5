#pragma once

#include <memory>

#include "platform/dispatch/DispatchBlock.h"

namespace zentari::platform {

class DispatchQueue;

// Where a queue's blocks run: the worker pool, or the thread that serves or drains the main queue.
class DispatchExecutor {
public:
    virtual ~DispatchExecutor() = default;
    // With an empty block: the serial queue has work and wants a turn. With a block: run that block of
    // the concurrent queue.
    virtual void submit(std::shared_ptr<DispatchQueue> queue, DispatchBlock block) = 0;
    // True when only the executor's own thread may run the queue's blocks, so `sync` never runs one on
    // its caller's thread.
    virtual bool threadBound() const = 0;
};

}  // namespace zentari::platform
