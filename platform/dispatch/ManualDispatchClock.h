#pragma once

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "platform/dispatch/DispatchClock.h"

namespace zentari::platform {

// A clock that moves only when a test says so. Alarms fire inside advance(), never on their own, so a
// test of a one-second flush or a four-second ping runs in no time and always in the same order.
class ManualDispatchClock : public DispatchClock {
public:
    explicit ManualDispatchClock(TimePoint start = TimePoint(std::chrono::hours(1)));

    TimePoint now() const override;
    AlarmId schedule(TimePoint deadline, Fire fire) override;
    void cancel(AlarmId id) override;

    // Moves time forward by `by`, firing every alarm that falls due, earliest first (alarms with the
    // same deadline in the order they were armed); while an alarm fires, now() reads its deadline, and
    // alarms armed meanwhile that fall within the step fire too. After each alarm it waits until the
    // block the alarm delivered has run (or was dropped), so when advance returns every delivery is
    // done. Called from a block on a queue it only delivers, since waiting there could wait for itself.
    // An alarm due at the current time (a zero delay) also waits for an advance, advance(0) included.
    void advance(Duration by);
    // Alarms armed and not yet fired.
    std::size_t pendingAlarms() const;

private:
    struct Deliveries;
    using Key = std::pair<TimePoint, AlarmId>;

    bool takeDue(TimePoint until, Fire& fire);

    mutable std::mutex mutex_;
    TimePoint now_;
    AlarmId nextId_ = 1;
    std::map<Key, Fire> alarms_;
    std::unordered_map<AlarmId, TimePoint> deadlines_;
    std::shared_ptr<Deliveries> deliveries_;
};

}  // namespace zentari::platform
