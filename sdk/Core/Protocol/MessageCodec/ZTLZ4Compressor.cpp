#include "Core/Protocol/MessageCodec/ZTLZ4Compressor.h"

#include <lz4.h>

#include <climits>

std::optional<zentari::platform::Bytes> ZTLZ4Compressor::compressData(std::span<const uint8_t> data) const
{
    zentari::platform::Bytes output;
    output.resize(compressInto(data, output).value_or(0));
    return output;
}

std::optional<size_t> ZTLZ4Compressor::compressInto(std::span<const uint8_t> data, zentari::platform::Bytes& output) const
{
    if (data.size() > static_cast<size_t>(LZ4_MAX_INPUT_SIZE))
        return 0;
    int length = static_cast<int>(data.size());
    auto bound = static_cast<size_t>(LZ4_compressBound(length));
    if (output.size() < bound)
        output.resize(bound);
    // Never more than LZ4 can write, so a larger kept buffer cannot overflow its int.
    int written = LZ4_compress_default(reinterpret_cast<const char*>(data.data()), reinterpret_cast<char*>(output.data()),
                                       length, static_cast<int>(bound));
    return written > 0 ? static_cast<size_t>(written) : 0;
}

uint64_t ZTLZ4Compressor::maximumExpansion(uint64_t compressedLength)
{
    // Every byte of a block adds at most 255 to a literal or match length; 16 covers the last sequence.
    return 255 * compressedLength + 16;
}

std::optional<zentari::platform::Bytes> ZTLZ4Compressor::decompressData(std::span<const uint8_t> data, uint64_t realSize) const
{
    if (data.size() > static_cast<size_t>(INT_MAX) || realSize > kMaximumDecompressedSize ||
        realSize > maximumExpansion(data.size()))
        return std::nullopt;
    // One spare byte keeps the buffer's address valid when realSize is 0.
    zentari::platform::Bytes output(static_cast<size_t>(realSize) + 1);
    int produced = LZ4_decompress_safe(reinterpret_cast<const char*>(data.data()), reinterpret_cast<char*>(output.data()),
                                       static_cast<int>(data.size()), static_cast<int>(realSize));
    if (produced < 0)
        return std::nullopt;
    output.resize(static_cast<size_t>(produced));
    return output;
}
