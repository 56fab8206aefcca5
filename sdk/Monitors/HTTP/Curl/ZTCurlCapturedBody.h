#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/values/Value.h"

// The bytes of one body as they pass, up to a cap: past it the bytes are still counted, the copy is
// dropped and the body is recorded as empty data.
class ZTCurlCapturedBody {
public:
    static constexpr uint64_t kMaximumBytes = 32ull * 1024 * 1024;

    // Never throws: a copy that cannot grow is dropped as if the cap had been passed.
    void append(const char* data, size_t length) noexcept;
    void clear() noexcept;

    uint64_t count() const { return count_; }
    bool isEmpty() const { return count_ == 0; }
    // The bytes, moved out rather than copied (a body is held once); the body is empty after.
    zentari::platform::Bytes take() noexcept;

private:
    zentari::platform::Bytes bytes_;
    uint64_t count_ = 0;
    bool capped_ = false;
};
