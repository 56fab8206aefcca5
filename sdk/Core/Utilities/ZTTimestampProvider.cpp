#include "Core/Utilities/ZTTimestampProvider.h"

#include <cmath>

#include "platform/system/Clock.h"

int64_t ZTTimestampProvider::timestampMsec() const
{
    int64_t micros = zentari::platform::Clock::current().now().microsecondsSince1970();
    int64_t seconds = micros / 1000000;
    int64_t microseconds = micros % 1000000;
    if (microseconds < 0) {
        seconds -= 1;
        microseconds += 1000000;
    }
    double total = double(seconds) * 1000.0 + double(microseconds / 1000);
    return static_cast<int64_t>(total);
}

int64_t ZTTimestampProvider::timestampSec() const
{
    return static_cast<int64_t>(std::floor(zentari::platform::Clock::current().now().timeIntervalSince1970()));
}
