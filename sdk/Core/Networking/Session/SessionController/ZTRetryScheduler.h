#pragma once

#include <cstdint>
#include <mutex>
#include <random>

// The delays between connection attempts: 2^i seconds plus a random jitter below 2^i, i growing
// from 1 to 8 with each attempt and back to 1 on reset.
class ZTRetryScheduler {
public:
    static constexpr int kFirstIndex = 1;
    static constexpr int kLastIndex = 8;

    // Jitter from a random device.
    ZTRetryScheduler();
    // Jitter from a generator with this seed: the same delays every time.
    explicit ZTRetryScheduler(uint64_t seed);

    void reset();
    // Whole seconds.
    double nextRetryInterval();

private:
    std::mutex mutex_;
    int retryIndex_ = kFirstIndex;
    std::mt19937_64 random_;
};
