/*
 * Declares the compressor whose output equals its input.
 */
#pragma once

#include "Core/Protocol/MessageCodec/ZTCompressor.h"

// Leaves bodies as they are.
class ZTNoneCompressor : public ZTCompressor {
public:
    std::optional<zentari::platform::Bytes> compressData(std::span<const uint8_t> data) const override;
    std::optional<size_t> compressInto(std::span<const uint8_t> data, zentari::platform::Bytes& output) const override;
    // realSize is ignored: the result is as long as data, whatever length the frame declared.
    std::optional<zentari::platform::Bytes> decompressData(std::span<const uint8_t> data, uint64_t realSize) const override;
};
