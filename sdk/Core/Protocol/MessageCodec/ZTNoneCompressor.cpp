/*
 * Passes bodies through by copying them, so the length stays the same in both directions and no
 * call gives nullopt.
 */
#include "Core/Protocol/MessageCodec/ZTNoneCompressor.h"

#include <algorithm>

std::optional<zentari::platform::Bytes> ZTNoneCompressor::compressData(std::span<const uint8_t> data) const
{
    return zentari::platform::Bytes(data.begin(), data.end());
}

std::optional<size_t> ZTNoneCompressor::compressInto(std::span<const uint8_t> data, zentari::platform::Bytes& output) const
{
    // Grows the buffer but does not shrink it, so the returned count, not output.size(), is the
    // body's length.
    if (output.size() < data.size())
        output.resize(data.size());
    std::copy(data.begin(), data.end(), output.begin());
    return data.size();
}

std::optional<zentari::platform::Bytes> ZTNoneCompressor::decompressData(std::span<const uint8_t> data, uint64_t) const
{
    return zentari::platform::Bytes(data.begin(), data.end());
}
