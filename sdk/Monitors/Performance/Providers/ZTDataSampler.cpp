#include "Monitors/Performance/Providers/ZTDataSampler.h"

#include <chrono>
#include <iterator>

ZTDataSampler::ZTDataSampler(std::shared_ptr<zentari::platform::DispatchClock> clock) : clock_(std::move(clock)) {}

std::shared_ptr<ZTDataSampler> ZTDataSampler::defaultSampler(std::shared_ptr<zentari::platform::DispatchClock> clock)
{
    return std::make_shared<ZTDataSampler>(std::move(clock));
}

void ZTDataSampler::recordSample(int64_t value)
{
    int64_t second = std::chrono::duration_cast<std::chrono::seconds>(clock_->now().time_since_epoch()).count();
    samples_[second] = value;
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
