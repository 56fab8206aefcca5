#pragma once

#include <cstdint>

// The levels of the diagnostic log, one bit each. Warnings, errors and fatal entries are the ones
// the error reporter receives.
enum class ZTLogLevel : uint64_t {
    Routine = 1,
    Debug = 2,
    Info = 4,
    Warning = 8,
    Error = 16,
    Fatal = 32,
};

constexpr uint64_t ZTLogLevelValue(ZTLogLevel level)
{
    return static_cast<uint64_t>(level);
}
constexpr uint64_t ZTLogLevelValue(uint64_t level)
{
    return level;
}
