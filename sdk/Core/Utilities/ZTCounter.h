#pragma once

#include <atomic>
#include <cstdint>

// An atomic signed 32-bit counter that wraps from INT32_MAX to INT32_MIN. Each instance has its own
// value; the static members work on one process-wide counter.
class ZTCounter {
public:
    ZTCounter() = default;
    explicit ZTCounter(int32_t start) : value_(start) {}

    // Adds 1 and returns the value this very addition produced.
    int32_t increment();
    void reset();
    int32_t value() const;

    static int32_t incrementShared();
    static void resetShared();
    static int32_t sharedValue();

private:
    static ZTCounter& shared();

    std::atomic<int32_t> value_{0};
};
