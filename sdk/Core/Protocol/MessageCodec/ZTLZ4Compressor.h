#pragma once

#include "Core/Protocol/MessageCodec/ZTCompressor.h"

// LZ4 in the block format: no frame header, no checksum; the uncompressed length travels beside
// the block, in the frame.
class ZTLZ4Compressor : public ZTCompressor {
public:
    // An empty result when LZ4 cannot compress the input (the caller then sends it uncompressed).
    std::optional<platform::Bytes> compressData(std::span<const uint8_t> data) const override;
    // Nullopt when realSize is smaller than the block's content, larger than any block of this
    // length can expand to or than kMaximumDecompressedSize, or when the block is corrupt.
    std::optional<platform::Bytes> decompressData(std::span<const uint8_t> data, uint64_t realSize) const override;

    // The most bytes a block of compressedLength bytes can decompress to.
    static uint64_t maximumExpansion(uint64_t compressedLength);
};
