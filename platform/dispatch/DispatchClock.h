#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

namespace zentari::platform {

// Monotonic time for delayed blocks and timers. A queue or timer takes its clock when it is made; the
// default is the process's steady clock, tests pass a ManualDispatchClock and move time themselves.
class DispatchClock {
public:
    using Duration = std::chrono::nanoseconds;
    using TimePoint = std::chrono::steady_clock::time_point;
    using AlarmId = uint64_t;
    // Called once when an alarm falls due. The token, when there is one, is held by whatever the alarm
    // delivers until that work has run or been dropped: the manual clock waits for it.
    using Fire = std::function<void(std::shared_ptr<void> deliveryToken)>;

    virtual ~DispatchClock() = default;

    virtual TimePoint now() const = 0;
    // Arms an alarm: fire runs once, at or after deadline, on a thread of the clock's choosing, never
    // under a lock of the clock. It must be quick; it only hands work to a queue.
    virtual AlarmId schedule(TimePoint deadline, Fire fire) = 0;
    // Disarms an alarm that has not fired; an unknown or fired id is ignored.
    virtual void cancel(AlarmId id) = 0;

    // The real steady clock, shared by the process.
    static const std::shared_ptr<DispatchClock>& steady();
};

}  // namespace zentari::platform
