#include "Monitors/Performance/Providers/ZTDataSampler.h"

#include <iterator>

std::shared_ptr<ZTDataSampler> ZTDataSampler::defaultSampler()
{
    return std::make_shared<ZTDataSampler>();
}

void ZTDataSampler::recordSample(int64_t value)
{
    samples_[timeProvider_.timestampSec()] = value;
    while (samples_.size() > kKeptSamples)
        samples_.erase(samples_.begin());
}

double ZTDataSampler::currentSpeed() const
{
    if (samples_.size() < kKeptSamples)
        return 0;
    auto newest = std::prev(samples_.end());
    auto previous = std::prev(newest);
    int64_t growth = 0;
    if (__builtin_sub_overflow(newest->second, previous->second, &growth) || growth < 0)
        return 0;
    return double(growth) / double(newest->first - previous->first);
}
