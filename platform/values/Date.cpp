#include "platform/values/Date.h"

#include <cmath>

#include "platform/system/Clock.h"

namespace zentari::platform {

Date Date::fromSeconds(double seconds)
{
    return Date(static_cast<int64_t>(std::llround(seconds * 1e6)));
}

Date Date::now()
{
    return Clock::current().now();
}

Date Date::addingSeconds(double seconds) const
{
    return Date(micros_ + static_cast<int64_t>(std::llround(seconds * 1e6)));
}

}  // namespace zentari::platform
