#pragma once

namespace zentari::platform {

// How urgent a queue's work is. Background queues run on threads of a raised nice value
// (DispatchWorkerPool::background()); every other class is kept for the record and runs at the
// process's own priority.
enum class DispatchQualityOfService {
    UserInteractive,
    UserInitiated,
    Default,
    Utility,
    Background,
};

}  // namespace zentari::platform
