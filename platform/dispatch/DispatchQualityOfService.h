#pragma once

namespace platform {

// How urgent a queue's work is. Kept with the queue for the record, and not acted on: every queue runs
// on the one worker pool at the process's own priority. (A nice value would be inherited by every
// thread that a low-priority worker starts, and an unprivileged thread can never lower it back.)
enum class DispatchQualityOfService {
    UserInteractive,
    UserInitiated,
    Default,
    Utility,
    Background,
};

}  // namespace platform
