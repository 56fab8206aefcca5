#include "platform/system/Clock.h"

#include <sys/time.h>

namespace zentari::platform {

Date Clock::now() const
{
    timeval tv{};
    gettimeofday(&tv, nullptr);
    return Date::fromMicroseconds(int64_t(tv.tv_sec) * 1000000 + tv.tv_usec);
}

std::atomic<const Clock*>& Clock::installed()
{
    static std::atomic<const Clock*> clock{nullptr};
    return clock;
}

const Clock& Clock::current()
{
    // Never destroyed: SDK threads still read the time while the host exits.
    static const Clock& systemClock = *new Clock();
    const Clock* clock = installed().load(std::memory_order_acquire);
    return clock ? *clock : systemClock;
}

void Clock::setCurrent(const Clock* clock)
{
    installed().store(clock, std::memory_order_release);
}

}  // namespace zentari::platform
