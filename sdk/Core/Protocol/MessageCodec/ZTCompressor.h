#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "platform/values/Value.h"

// One way of compressing frame bodies. A failure is nullopt, never an error object; both
// operations may run on several threads at once.
class ZTCompressor {
public:
    // Incoming frames are untrusted: no declared uncompressed size above this is ever allocated.
    static constexpr uint64_t kMaximumDecompressedSize = 64ull * 1024 * 1024;

    virtual ~ZTCompressor() = default;

    virtual std::optional<zentari::platform::Bytes> compressData(std::span<const uint8_t> data) const = 0;
    // The same into output, whose first bytes then hold the result: the length written (0 when
    // compression gives nothing), nullopt on failure. Output only grows, so a caller that keeps it
    // for message after message allocates and clears it once, not per message.
    virtual std::optional<size_t> compressInto(std::span<const uint8_t> data, zentari::platform::Bytes& output) const;
    // realSize is the uncompressed length the frame declares; a method may trust its own header instead.
    virtual std::optional<zentari::platform::Bytes> decompressData(std::span<const uint8_t> data, uint64_t realSize) const = 0;
    // A new connection delivers frames from now on; diagnostics kept per connection start again.
    virtual void beginConnection() const {}
};
