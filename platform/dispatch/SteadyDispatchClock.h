#pragma once

#include <memory>

#include "platform/dispatch/DispatchClock.h"
#include "platform/dispatch/IoContextThread.h"

namespace zentari::platform {

// The real monotonic clock: each alarm is an Asio steady timer on an I/O thread, and fires at its
// deadline (the leeway a timer allows is not used to move it).
class SteadyDispatchClock : public DispatchClock {
public:
    explicit SteadyDispatchClock(IoContextThread& io);

    TimePoint now() const override;
    AlarmId schedule(TimePoint deadline, Fire fire) override;
    void cancel(AlarmId id) override;

private:
    struct Alarms;

    IoContextThread& io_;
    std::shared_ptr<Alarms> alarms_;
};

}  // namespace zentari::platform
