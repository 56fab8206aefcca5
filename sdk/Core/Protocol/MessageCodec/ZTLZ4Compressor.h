#pragma once

#include <cstdint>

#include "Core/Protocol/MessageCodec/ZTCompressor.h"

// LZ4 in the block format: no frame header, no checksum; the uncompressed length travels beside
// the block, in the frame.
class ZTLZ4Compressor : public ZTCompressor {
public:
    // An empty result when LZ4 cannot compress the input (the caller then sends it uncompressed).
    std::optional<zentari::platform::Bytes> compressData(std::span<const uint8_t> data) const override;
    std::optional<size_t> compressInto(std::span<const uint8_t> data, zentari::platform::Bytes& output) const override;
    // Nullopt when realSize is smaller than the block's content, larger than any block of this
    // length can expand to or than kMaximumDecompressedSize, or when the block is corrupt.
    std::optional<zentari::platform::Bytes> decompressData(std::span<const uint8_t> data, uint64_t realSize) const override;

    // The most bytes a block of compressedLength bytes can decompress to.
    static uint64_t maximumExpansion(uint64_t compressedLength);

    // The most bytes a block can take for an input of this length (LZ4's compress bound).
    static constexpr uint64_t compressBound(uint64_t inputLength) { return inputLength + inputLength / 255 + 16; }
    // The longest input whose block never exceeds outputLength bytes, whatever the input holds.
    static constexpr uint64_t largestInputWithin(uint64_t outputLength)
    {
        if (outputLength < 16)
            return 0;
        uint64_t length = (outputLength - 16) / 256 * 255;
        while (compressBound(length + 1) <= outputLength)
            ++length;
        return length;
    }
};
