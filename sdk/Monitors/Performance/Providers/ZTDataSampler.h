#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "Core/Utilities/ZTTimestampProvider.h"

// Turns a growing byte counter into a speed: keeps the counter's value per whole Unix second,
// the two newest seconds only, and gives the growth per second between them. Not locked; its
// owner uses it from one thread at a time.
class ZTDataSampler {
public:
    static std::shared_ptr<ZTDataSampler> defaultSampler();

    // Stores the value under the current second, replacing one stored earlier in that second.
    void recordSample(int64_t value);
    // Bytes per second between the two newest samples; 0 with fewer than two, and 0 when the
    // counter went down (it was reset, so the growth is unknown).
    double currentSpeed() const;

    // Values by second, oldest first.
    const std::map<int64_t, int64_t>& samples() const { return samples_; }

private:
    static constexpr size_t kKeptSamples = 2;

    ZTTimestampProvider timeProvider_;
    std::map<int64_t, int64_t> samples_;
};
