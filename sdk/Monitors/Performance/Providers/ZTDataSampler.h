#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "platform/dispatch/DispatchClock.h"

// Turns a growing byte counter into a speed: keeps the counter's value per whole second of a
// monotonic clock, the two newest seconds only, and gives the growth per second between them. The
// wall clock would do for the seconds until it is set back: every later sample would then fall
// under an older second than those kept and be dropped, and the speeds would freeze. Not locked;
// its owner uses it from one thread at a time.
class ZTDataSampler {
public:
    explicit ZTDataSampler(std::shared_ptr<zentari::platform::DispatchClock> clock);
    static std::shared_ptr<ZTDataSampler> defaultSampler(std::shared_ptr<zentari::platform::DispatchClock> clock);

    // Stores the value under the current second, replacing one stored earlier in that second.
    void recordSample(int64_t value);
    // Bytes per second between the two newest samples; 0 with fewer than two, and 0 when the
    // counter went down (it was reset, so the growth is unknown).
    double currentSpeed() const;

    // Values by second of the clock, oldest first.
    const std::map<int64_t, int64_t>& samples() const { return samples_; }

private:
    static constexpr size_t kKeptSamples = 2;

    std::shared_ptr<zentari::platform::DispatchClock> clock_;
    std::map<int64_t, int64_t> samples_;
};
