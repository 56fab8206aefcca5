#pragma once

#include <cstdint>

// The wall clock in epoch milliseconds and seconds, read from the platform clock (injectable in tests).
class ZTTimestampProvider {
public:
    int64_t timestampMsec() const;
    int64_t timestampSec() const;
};
