#include "Core/Networking/Session/SessionController/ZTRetryScheduler.h"

ZTRetryScheduler::ZTRetryScheduler() : random_(std::random_device{}()) {}

ZTRetryScheduler::ZTRetryScheduler(uint64_t seed) : random_(seed) {}

void ZTRetryScheduler::reset()
{
    std::lock_guard lock(mutex_);
    retryIndex_ = kFirstIndex;
}

double ZTRetryScheduler::nextRetryInterval()
{
    std::lock_guard lock(mutex_);
    const uint64_t base = uint64_t{1} << retryIndex_;
    const uint64_t jitter = std::uniform_int_distribution<uint64_t>(0, base - 1)(random_);
    if (retryIndex_ < kLastIndex)
        ++retryIndex_;
    return static_cast<double>(base + jitter);
}
